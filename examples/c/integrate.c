/* The integral of exp(x) over [-1, 1] (exactly e - 1/e) with the 2000-point Gauss-Legendre rule.
 *   cc -std=c99 integrate.c $(pkg-config --cflags --libs lenqua) -lm -o integrate */
#include <lenqua/lenqua.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    const uint64_t n = 2000;
    double *x = malloc(n * sizeof *x), *w = malloc(n * sizeof *w);
    int status = (x && w) ? lenqua_legendre_rule(n, x, w) : LENQUA_NO_MEMORY;
    if (status != LENQUA_OK) {
        fprintf(stderr, "lenqua: %s\n", lenqua_strerror(status));
        return 1;
    }
    double sum = 0.0;
    for (uint64_t i = 0; i < n; ++i) sum += w[i] * exp(x[i]);
    printf("%.17g\n", sum);
    free(x);
    free(w);
    return 0;
}
