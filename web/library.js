// The C glue's imports (web/glue.h). Each forwards to the page's own object,
// Module.glass (made in web/page/program.js), so the page's logic lives in one place.
mergeInto(LibraryManager.library, {
  glass_web_clock_ms: function () {
    return Module.glass.clockMs();
  },
  glass_web_wait: function (dueMs, immediate) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.glass.wait(dueMs, immediate, wakeUp);
    });
  },
  glass_web_show: function (rgba, width, height) {
    Module.glass.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  glass_web_takes_565: function () {
    return Module.glass.takes565();
  },
  glass_web_show_565: function (pixels, width, height) {
    Module.glass.show565(HEAPU16.subarray(pixels >> 1, (pixels >> 1) + width * height));
  },
  glass_web_frame: function (k, rgb, length) {
    Module.glass.frame(k, HEAPU8.subarray(rgb, rgb + length));
  },
  glass_web_music_start: function () {
    Module.glass.musicStart();
  },
  glass_web_music_stop: function () {
    Module.glass.musicStop();
  },
  glass_web_await_start: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.glass.awaitStart(wakeUp);
    });
  },
  glass_web_ended: function () {
    Module.glass.ended();
  },
  glass_web_pass: function (panesMoved, shown, drawn, blueX) {
    Module.glass.pass(panesMoved, shown, drawn, blueX);
  },
});
