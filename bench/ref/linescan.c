/* The floor of building an offset index: map NAME.DIC, find every line
 * feed code unit with SSE2 and write the 8-byte offsets of the lines and
 * the end record to OUT.
 *   linescan NAME.DIC OUT */
#include <emmintrin.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  size_t n = (size_t)st.st_size & ~(size_t)1;
  const char *p = n ? mmap(NULL, n, PROT_READ, MAP_PRIVATE, fd, 0) : "";
  if (p == MAP_FAILED) return 1;
  FILE *out = fopen(argv[2], "wb");
  if (!out) return 1;
  static uint64_t buf[1 << 16];
  size_t k = 0;
  buf[k++] = 0;
  size_t i = 0;
  const __m128i lf = _mm_set1_epi16('\n');
  for (; i + 16 <= n; i += 16) {
    unsigned m = (unsigned)_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i *)(p + i)), lf));
    while (m) {
      unsigned b = (unsigned)__builtin_ctz(m);
      buf[k++] = i + b + 2;
      if (k == sizeof buf / 8) { fwrite(buf, 8, k, out); k = 0; }
      m &= ~(3u << b);
    }
  }
  for (; i + 1 < n; i += 2)
    if (p[i] == '\n' && p[i + 1] == 0) {
      buf[k++] = i + 2;
      if (k == sizeof buf / 8) { fwrite(buf, 8, k, out); k = 0; }
    }
  if (k && buf[k - 1] != n) buf[k++] = n; /* a last line without line feed */
  fwrite(buf, 8, k, out);
  return fclose(out) != 0;
}
