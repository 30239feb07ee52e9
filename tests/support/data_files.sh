# Sourced by the tests that take the shows' data files away: what each
# file's loader writes when it gives up, the exact line, on every system.
declare -A loader_line=(
    [zak.dat]="Music load error! File: res/zak.dat"
    [bigFont.ttf]="Font load failed! : res/bigFont.ttf"
    [glass.dat]="Image load error!  File: res/glass.dat"
    [glass2.dat]="Image load error!  File: res/glass2.dat"
    [glass3.dat]="Image load error!  File: res/glass3.dat"
)
