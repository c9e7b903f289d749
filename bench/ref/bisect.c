/* The floor of one lookup: map NAME.DAT and NAME.DIC, bisect the offsets
 * over the headwords (ASCII words only) and print the entry line as bytes.
 *   bisect NAME.DAT NAME.DIC WORD */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *map(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  *size = (size_t)st.st_size;
  void *p = mmap(NULL, *size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  return p == MAP_FAILED ? NULL : p;
}

/* Headword at off against word: <0, 0, >0 by code unit. */
static int cmp(const char *dic, size_t size, uint64_t off, const char *word) {
  size_t i = 0;
  for (;; ++i) {
    uint16_t u = off + 2 * i + 1 < size ? (uint16_t)(dic[off + 2 * i] & 0xff) |
                                              (uint16_t)(dic[off + 2 * i + 1] << 8)
                                        : '@';
    uint16_t w = (unsigned char)word[i];
    if (u == '@' || u == '\n') return w ? -1 : 0;
    if (!w) return 1;
    if (u != w) return u < w ? -1 : 1;
  }
}

int main(int argc, char **argv) {
  size_t dat_size, dic_size;
  if (argc != 4) return 2;
  const uint64_t *dat = (const uint64_t *)map(argv[1], &dat_size);
  const char *dic = map(argv[2], &dic_size);
  if (!dat || !dic) return 1;
  size_t lo = 0, hi = dat_size / 8 - 1; /* the last record is the end */
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (cmp(dic, dic_size, dat[mid], argv[3]) < 0) lo = mid + 1; else hi = mid;
  }
  uint64_t off = dat[lo], end = off;
  while (end + 1 < dic_size && !(dic[end] == '\n' && dic[end + 1] == 0)) end += 2;
  for (uint64_t i = off; i < end; i += 2) putchar(dic[i]);
  putchar('\n');
  return 0;
}
