/* Portable double-precision sin, cos, atan, atan2, asin, exp, log and pow
   for soxr (see soxr-math.h): plain C on IEEE doubles, so every compiler
   that keeps each operation's rounding (no -ffast-math, no fused
   multiply-add) gives the same bits. Only floor, frexp, ldexp, fabs and
   sqrt come from the system, and those are exact or correctly rounded
   everywhere. Accurate to a few units in the last place over the ranges
   a filter design uses, which is all soxr needs. */
#include <math.h>

/* pi/2 in three parts of 33 bits (the last one beyond double precision), so
   k times each of the first two is exact for |k| below 2^20. */
static const double kPio2Hi = 1.57079632673412561417e+00;
static const double kPio2Mid = 6.07710050630396597660e-11;
static const double kPio2Lo = 2.02226624879595063154e-21;
static const double kTwoOverPi = 6.36619772367581382433e-01;
static const double kPi = 3.14159265358979311600e+00;
static const double kPio2 = 1.57079632679489655800e+00;
static const double kPio6 = 5.23598775598298815658e-01;
static const double kSqrt3 = 1.73205080756887719318e+00;
static const double kTanPi12 = 2.67949192431122695716e-01;
/* ln 2 in two parts: k times the first is exact for |k| below 2^21. */
static const double kLn2Hi = 6.93147180369123816490e-01;
static const double kLn2Lo = 1.90821492927058770002e-10;
static const double kInvLn2 = 1.44269504088896338700e+00;

/* sin and cos of |r| <= pi/4 by their Taylor series in Horner's form; the
   first term left out is below 1e-20. */
static double sinNear(double r)
{
    const double r2 = r * r;
    double t = 1;
    int n;
    for (n = 21; n >= 3; n -= 2) {
        t = 1 - r2 * t / ((double)n * (n - 1));
    }
    return r * t;
}

static double cosNear(double r)
{
    const double r2 = r * r;
    double t = 1;
    int n;
    for (n = 22; n >= 2; n -= 2) {
        t = 1 - r2 * t / ((double)n * (n - 1));
    }
    return t;
}

/* x = k pi/2 + r with |r| <= pi/4 (a little more for huge x); the quadrant k mod 4. */
static double reduce(double x, int* quadrant)
{
    const double k = floor(x * kTwoOverPi + 0.5);
    const double r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
    const double q = k - 4 * floor(k / 4);
    *quadrant = (int)q;
    return r;
}

double glass_sin(double x)
{
    int quadrant;
    double r;
    if (x != x || fabs(x) > 1e15) {
        return x - x;
    }
    r = reduce(x, &quadrant);
    switch (quadrant) {
    case 0:
        return sinNear(r);
    case 1:
        return cosNear(r);
    case 2:
        return -sinNear(r);
    default:
        return -cosNear(r);
    }
}

double glass_cos(double x)
{
    int quadrant;
    double r;
    if (x != x || fabs(x) > 1e15) {
        return x - x;
    }
    r = reduce(x, &quadrant);
    switch (quadrant) {
    case 0:
        return cosNear(r);
    case 1:
        return -sinNear(r);
    case 2:
        return -cosNear(r);
    default:
        return sinNear(r);
    }
}

double glass_atan(double x)
{
    double a = fabs(x);
    double offset = 0;
    double sign = x < 0 ? -1 : 1;
    double a2;
    double sum = 0;
    int n;
    int inverted = 0;
    if (x != x) {
        return x;
    }
    if (a > 1) {
        a = 1 / a;
        inverted = 1;
    }
    /* Down to |a| <= tan(pi/12) by atan a = pi/6 + atan((a sqrt3 - 1) / (a + sqrt3)). */
    if (a > kTanPi12) {
        a = (a * kSqrt3 - 1) / (a + kSqrt3);
        offset = kPio6;
    }
    a2 = a * a;
    for (n = 41; n >= 3; n -= 2) {
        sum = 1.0 / n - a2 * sum;
    }
    a = offset + (a - a * a2 * sum);
    return sign * (inverted ? kPio2 - a : a);
}

double glass_atan2(double y, double x)
{
    if (x != x || y != y) {
        return x + y;
    }
    if (x > 0) {
        return glass_atan(y / x);
    }
    if (x < 0) {
        return y < 0 || (y == 0 && 1 / y < 0) ? glass_atan(y / x) - kPi : glass_atan(y / x) + kPi;
    }
    if (y == 0) {
        return y;
    }
    return y > 0 ? kPio2 : -kPio2;
}

double glass_asin(double x)
{
    if (!(fabs(x) <= 1)) {
        return (x - x) / (x - x);
    }
    return glass_atan2(x, sqrt((1 - x) * (1 + x)));
}

double glass_exp(double x)
{
    double k;
    double r;
    double sum = 1;
    double term = 1;
    int n;
    if (x != x) {
        return x;
    }
    if (x > 709.78) {
        return HUGE_VAL;
    }
    if (x < -745.2) {
        return 0;
    }
    /* x = k ln2 + r, |r| <= ln2 / 2: the series of e^r, then times 2^k exactly. */
    k = floor(x * kInvLn2 + 0.5);
    r = (x - k * kLn2Hi) - k * kLn2Lo;
    for (n = 1; n <= 16; ++n) {
        term = term * r / n;
        sum += term;
    }
    return ldexp(sum, (int)k);
}

double glass_log(double x)
{
    int e;
    double m;
    double s;
    double s2;
    double p;
    double sum = 0;
    int n;
    if (x != x || x < 0) {
        return (x - x) / (x - x);
    }
    if (x == 0) {
        return -HUGE_VAL;
    }
    if (x > 1.7976931348623157e308) {
        return x;
    }
    /* x = m 2^e with m in [sqrt(1/2), sqrt(2)): log m = 2 atanh((m - 1) / (m + 1)). */
    m = frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    s = (m - 1) / (m + 1);
    s2 = s * s;
    p = s;
    for (n = 1; n <= 29; n += 2) {
        sum += p / n;
        p *= s2;
    }
    return (e * kLn2Lo + 2 * sum) + e * kLn2Hi;
}

double glass_pow(double x, double y)
{
    double whole;
    if (y == 0) {
        return 1;
    }
    if (x == 1) {
        return 1;
    }
    if (x != x || y != y) {
        return x + y;
    }
    if (x > 0) {
        return glass_exp(y * glass_log(x));
    }
    if (x == 0) {
        return y > 0 ? 0 : HUGE_VAL;
    }
    /* A negative number: only whole powers are real. */
    whole = floor(y);
    if (whole != y) {
        return (x - x) / (x - x);
    }
    {
        const double magnitude = glass_exp(y * glass_log(-x));
        return fmod(whole, 2) != 0 ? -magnitude : magnitude;
    }
}
