/* The integral of exp(x) over [-1, 1] (exactly e - 1/e) with the 2000-point Gauss-Legendre rule.
 *   cc -std=c99 integrate.c $(pkg-config --cflags --libs lenqua) -lm -o integrate */
#include <lenqua/lenqua.h>
#include <math.h>
#include <stdio.h>

int main(void) {
    enum { n = 2000 };
    static double x[n], w[n];
    int status = lenqua_legendre_rule(n, x, w);
    if (status != LENQUA_OK) {
        fprintf(stderr, "lenqua: %s\n", lenqua_strerror(status));
        return 1;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += w[i] * exp(x[i]);
    printf("%.17g\n", sum);
    return 0;
}
