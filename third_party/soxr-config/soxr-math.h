/* The mathematical functions soxr designs its filters and its FFT tables
   with, as our own code (soxr-math.c) rather than the system's: libm's
   sin, exp, pow and the rest differ in their last bits between glibc and
   Windows' C library, and those bits reach the filter and then, now and
   then, a sample of the resampled sound. The build includes this header
   first in every soxr file; the library's own files are not changed. */
#if !defined glass_soxr_math_included
#define glass_soxr_math_included

#include <math.h>

double glass_sin(double x);
double glass_cos(double x);
double glass_atan(double x);
double glass_atan2(double y, double x);
double glass_asin(double x);
double glass_exp(double x);
double glass_log(double x);
double glass_pow(double x, double y);

#define sin(x) glass_sin(x)
#define cos(x) glass_cos(x)
#define atan(x) glass_atan(x)
#define atan2(y, x) glass_atan2(y, x)
#define asin(x) glass_asin(x)
#define exp(x) glass_exp(x)
#define log(x) glass_log(x)
#define log10(x) (glass_log(x) / M_LN10)
#define pow(x, y) glass_pow(x, y)
#define sinf(x) ((float)glass_sin(x))
#define cosf(x) ((float)glass_cos(x))
#define atanf(x) ((float)glass_atan(x))
#define expf(x) ((float)glass_exp(x))
#define logf(x) ((float)glass_log(x))
#define powf(x, y) ((float)glass_pow(x, y))

#endif
