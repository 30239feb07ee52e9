// What every program that plays the show opens and loads before the scene:
// the display it is drawn on and the music it is played to. The demo and its
// capture open the same ones, so a frame captured is a frame the demo shows.
#pragma once

#include <SDL/SDL.h>

constexpr const char* kCaption = ".:Zorv scroll by Quillane:. 7.7.2007";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kScreenDepth = 16;
constexpr const char* kMusicPath = "res/zak.dat";
// Mix_PlayMusic's loop count for a tune that never ends.
constexpr int kLoopForever = -1;
