# The web page's music: one loop of the mixer's own rendering of res/zak.dat,
# taken from the capture's --wav and compressed with Opus.
#
# The mixer's loop is 1,693,696 samples at 22050 Hz (76.8116 s: the module's
# 76.8 s and 256 samples more, which the mixer adds at each restart). The
# first loop differs from the later ones in its first 64 samples (the later
# ones begin with the tail of the loop before), so the second loop is taken:
# played over and over it joins itself exactly as the mixer's output does.
#   cmake -DNATIVE=build -DFFMPEG=ffmpeg -DOUT=music.opus -DWORK=dir -P make_music_asset.cmake
set(LOOP_SAMPLES 1693696)
math(EXPR END_SAMPLE "2 * ${LOOP_SAMPLES}")
set(WAV ${WORK}/music-two-loops.wav)
execute_process(COMMAND ${NATIVE}/glass_capture_en --duration 153.624 --wav ${WAV}
                WORKING_DIRECTORY ${NATIVE} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glass_capture_en --wav failed: ${errors}")
endif()
execute_process(COMMAND ${FFMPEG} -v error -y -i ${WAV}
                        -af atrim=start_sample=${LOOP_SAMPLES}:end_sample=${END_SAMPLE},asetpts=PTS-STARTPTS
                        -ar 48000 -c:a libopus -b:a 96k -vbr on -map_metadata -1 ${OUT}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not encode the music: ${errors}")
endif()
file(REMOVE ${WAV})
