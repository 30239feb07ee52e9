/* SDL 1.2's audio back end for the web build, in place of SDL's dummy driver
   (whose bootstrap symbol it keeps, so SDL_audio.c lists it unchanged). There
   are no threads: OpenAudio answers 1, which tells SDL_audio.c to start none,
   and the page pulls the sound itself, one buffer of the opened size at a
   time, through glass_web_mix. Each pull runs the application's callback
   (SDL_mixer's mixer) on a buffer of silence, as SDL's own audio thread does,
   so the page receives exactly the bytes a native device would. */
#include "SDL_config.h"

#include "SDL_audio.h"
/* SDL's driver interface, which needs SDL_audio.h first. */
#include "../../third_party/SDL-1.2.15/src/audio/SDL_sysaudio.h"

#include "../glue.h"

#include <emscripten.h>

#define WEB_AUDIO_DRIVER_NAME "web"

struct SDL_PrivateAudioData {
    Uint8* buffer;
    /* The device's opened format, which SDL keeps in the device itself:
       the size of a buffer, its silence and the application's callback. */
    const SDL_AudioSpec* format;
};

/* The one device that is open, or NULL. */
static SDL_AudioDevice* openDevice = NULL;

static int WEB_Available(void) { return 1; }

/* SDL's default lock takes a mutex, which does not exist without threads:
   nothing runs beside the program here, so there is nothing to lock. */
static void WEB_LockAudio(SDL_AudioDevice* device) { (void)device; }

static int WEB_OpenAudio(SDL_AudioDevice* device, SDL_AudioSpec* format)
{
    device->hidden->buffer = (Uint8*)SDL_malloc(format->size);
    if (device->hidden->buffer == NULL) {
        SDL_OutOfMemory();
        return -1;
    }
    device->hidden->format = format;
    openDevice = device;
    return 1;
}

static void WEB_CloseAudio(SDL_AudioDevice* device)
{
    if (openDevice == device) {
        openDevice = NULL;
        glass_web_music_stop();
    }
    SDL_free(device->hidden->buffer);
    device->hidden->buffer = NULL;
}

static void WEB_DeleteDevice(SDL_AudioDevice* device)
{
    SDL_free(device->hidden);
    SDL_free(device);
}

static SDL_AudioDevice* WEB_CreateDevice(int devindex)
{
    (void)devindex;
    SDL_AudioDevice* device = (SDL_AudioDevice*)SDL_calloc(1, sizeof *device);
    if (device != NULL) {
        device->hidden = (struct SDL_PrivateAudioData*)SDL_calloc(1, sizeof *device->hidden);
    }
    if (device == NULL || device->hidden == NULL) {
        SDL_free(device);
        SDL_OutOfMemory();
        return NULL;
    }
    device->OpenAudio = WEB_OpenAudio;
    device->CloseAudio = WEB_CloseAudio;
    device->LockAudio = WEB_LockAudio;
    device->UnlockAudio = WEB_LockAudio;
    device->free = WEB_DeleteDevice;
    return device;
}

AudioBootStrap DUMMYAUD_bootstrap = {WEB_AUDIO_DRIVER_NAME, "The page's sound (Web Audio)", WEB_Available,
                                     WEB_CreateDevice};

EMSCRIPTEN_KEEPALIVE int glass_web_mix_bytes(void) { return openDevice != NULL ? (int)openDevice->hidden->format->size : 0; }

EMSCRIPTEN_KEEPALIVE const Uint8* glass_web_mix(void)
{
    SDL_AudioDevice* device = openDevice;
    if (device == NULL) {
        return NULL;
    }
    const SDL_AudioSpec* format = device->hidden->format;
    SDL_memset(device->hidden->buffer, format->silence, format->size);
    if (!device->paused) {
        format->callback(format->userdata, device->hidden->buffer, (int)format->size);
    }
    return device->hidden->buffer;
}
