// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a fault into a running, unmodified velistra or velistra-report from
// outside, the way a bad memory cell or a faulty unit would show it, so the
// shipped program can be seen catching it:
//
//   inject_fault flip PID    one bit of the RAM read row's block flips once,
//                            right after the row has filled it (run the
//                            diagnostic with the RAM read row);
//   inject_fault stuck PID   bit 4 of the last word of every large block
//                            reads 0 whenever it is looked at, until PID ends
//                            (the RAM rows' checks write values with that
//                            bit set);
//   inject_fault alias PID   the second page of every large block reads what
//                            was written to the first, as if both addresses
//                            reached the same cells, until PID ends;
//   inject_fault power PID   the 64-bit integer power returns base + exponent
//                            from now on: a unit that is always wrong in the
//                            same way (the ALU burn row);
//   inject_fault fpu PID     the FPU burn's function returns 1 from now on:
//                            injected before the FPU burn row starts, a unit
//                            wrong from the start (its known answers come
//                            from the C library, not from that function);
//                            injected while the row runs, a fault that
//                            appears on the way (the steps also become far
//                            too fast);
//   inject_fault fma PID     the FPU burn's vector kernels (AVX-512F, AVX2
//                            FMA, SSE2) return at once from now on, leaving
//                            every lane at its start: a vector unit that
//                            computes nothing right (their answers were
//                            computed when the program was built).
//
// It writes through /proc/PID/mem, so it needs the right to trace PID (root,
// or the parent of PID). A large block is a private writable mapping of at
// least 64 MiB without a file; `inject_fault --min-block SIZE MODE PID`
// lowers (or raises) that bound, SIZE a whole number followed by K, M, G or
// T, as velistra-report's --ram-size (e.g. 32M: the window's RAM block shared by two threads of
// full load). Below 64 MiB other writable anonymous mappings of the program may count as large
// blocks too, so stuck and alias may also touch memory that is not a RAM row's block (the heap
// arenas' reserves of 64 MiB are not writable and never count).

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SizeText.h"

namespace {

std::uint64_t large_block = 64ull << 20;

struct Mapping {
  std::uint64_t start, end, offset;
  std::string perms, path;
};

std::vector<Mapping> Mappings(pid_t pid) {
  std::vector<Mapping> maps;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    Mapping m;
    char dash;
    std::string dev, inode;
    std::istringstream fields(line);
    fields >> std::hex >> m.start >> dash >> m.end >> m.perms >> m.offset >> dev >> inode;
    std::getline(fields >> std::ws, m.path);
    maps.push_back(m);
  }
  return maps;
}

bool Alive(pid_t pid) {
  return kill(pid, 0) == 0 || errno == EPERM;
}

class Memory {
 public:
  explicit Memory(pid_t pid)
      : fd_(open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR)) {
    if (fd_ < 0) {
      std::perror("inject_fault: /proc/PID/mem");
      std::exit(2);
    }
  }
  ~Memory() { close(fd_); }
  bool ReadBytes(std::uint64_t address, void* bytes, std::size_t size) const {
    return pread(fd_, bytes, size, static_cast<off_t>(address)) == static_cast<ssize_t>(size);
  }
  std::optional<std::uint64_t> Read(std::uint64_t address) const {
    std::uint64_t word;
    if (pread(fd_, &word, sizeof word, static_cast<off_t>(address)) != sizeof word) return {};
    return word;
  }
  bool Write(std::uint64_t address, const void* bytes, std::size_t size) const {
    return pwrite(fd_, bytes, size, static_cast<off_t>(address)) == static_cast<ssize_t>(size);
  }

 private:
  int fd_;
};

std::vector<Mapping> LargeBlocks(pid_t pid) {
  std::vector<Mapping> blocks;
  for (const Mapping& m : Mappings(pid))
    if (m.path.empty() && m.perms.starts_with("rw") && m.end - m.start >= large_block)
      blocks.push_back(m);
  return blocks;
}

std::vector<std::uint64_t> LastWordsOfLargeBlocks(pid_t pid) {
  std::vector<std::uint64_t> words;
  for (const Mapping& m : LargeBlocks(pid)) words.push_back(m.end - 8);
  return words;
}

// Waits for the RAM read row's fill to reach the end of its block (every
// element 1), then flips bit 4 of the last element: the read-back that
// follows walks up to it.
int Flip(pid_t pid) {
  Memory memory(pid);
  while (Alive(pid)) {
    for (std::uint64_t address : LastWordsOfLargeBlocks(pid)) {
      const auto word = memory.Read(address);
      if (word && *word == 1) {
        const std::uint64_t flipped = *word ^ 0x10;
        if (memory.Write(address, &flipped, sizeof flipped)) {
          std::printf("flipped bit 4 at 0x%llx (0x%llx -> 0x%llx)\n",
                      static_cast<unsigned long long>(address),
                      static_cast<unsigned long long>(*word),
                      static_cast<unsigned long long>(flipped));
          return 0;
        }
      }
    }
  }
  std::fprintf(stderr, "inject_fault: the program ended before a block was filled\n");
  return 1;
}

int Stuck(pid_t pid) {
  Memory memory(pid);
  long long cleared = 0;
  while (Alive(pid)) {
    for (std::uint64_t address : LastWordsOfLargeBlocks(pid)) {
      const auto word = memory.Read(address);
      if (word && (*word & 0x10)) {
        const std::uint64_t stuck = *word & ~std::uint64_t{0x10};
        if (memory.Write(address, &stuck, sizeof stuck)) ++cleared;
      }
    }
  }
  std::printf("bit 4 held at 0 %lld times\n", cleared);
  return 0;
}

// Copies the first 4 KiB page of each large block over its second whenever
// they differ: the second page then holds what was written to the first.
int Alias(pid_t pid) {
  Memory memory(pid);
  long long copies = 0;
  std::vector<unsigned char> first(4096), second(4096);
  while (Alive(pid)) {
    for (const Mapping& m : LargeBlocks(pid)) {
      if (!memory.ReadBytes(m.start, first.data(), first.size()) ||
          !memory.ReadBytes(m.start + 4096, second.data(), second.size()) || first == second)
        continue;
      if (memory.Write(m.start + 4096, first.data(), first.size())) ++copies;
    }
  }
  std::printf("second page made a copy of the first %lld times\n", copies);
  return 0;
}

// The address of a function symbol in the running program: its value in the
// executable's symbol table plus the load address of the executable.
std::optional<std::uint64_t> SymbolAddress(pid_t pid, const std::string& name) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  std::ifstream file(exe, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (image.size() < sizeof(Elf64_Ehdr)) return {};
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return {};
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) > image.size()) return {};
  std::memcpy(sections.data(), image.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  std::optional<std::uint64_t> value;
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    for (std::uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + at, sizeof sym);
      if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0) continue;
      if (strings.sh_offset + sym.st_name >= image.size()) continue;
      if (name == image.c_str() + strings.sh_offset + sym.st_name) value = sym.st_value;
    }
  }
  if (!value) return {};
  const std::string target = [&] {
    char buffer[4096];
    const ssize_t n = readlink(exe.c_str(), buffer, sizeof buffer - 1);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  }();
  for (const Mapping& m : Mappings(pid))
    if (m.path == target && m.offset == 0) return m.start + *value;
  return {};
}

// The program counter of each thread of a stopped process, from
// /proc/PID/task/TID/syscall ("-1 SP PC" for a thread stopped outside a
// system call; a thread inside one is in the kernel and counts as nowhere).
std::vector<std::uint64_t> ThreadCounters(pid_t pid) {
  std::vector<std::uint64_t> counters;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return counters;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/syscall");
    std::string number, sp, pc;
    if (in >> number >> sp >> pc && number == "-1")
      counters.push_back(std::strtoull(pc.c_str(), nullptr, 16));
  }
  closedir(dir);
  return counters;
}

// Whether every thread of the process is stopped (state T).
bool AllStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool stopped = true;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'T')
      stopped = false;
  }
  closedir(dir);
  return stopped;
}

// Writes code over the start of a function other threads may be running:
// the process is stopped while no thread is inside the bytes to be
// replaced (a thread resumed in the middle of new code would run garbage),
// then written and continued.
bool WriteCode(pid_t pid, std::uint64_t address, const std::vector<unsigned char>& code) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (kill(pid, SIGSTOP) != 0) return false;
    while (!AllStopped(pid)) usleep(200);
    bool inside = false;
    for (const std::uint64_t pc : ThreadCounters(pid))
      inside = inside || (pc > address && pc < address + code.size());
    if (!inside) {
      const bool written = Memory(pid).Write(address, code.data(), code.size());
      kill(pid, SIGCONT);
      return written;
    }
    kill(pid, SIGCONT);
    usleep(1000);
  }
  errno = EBUSY;
  return false;
}

int Patch(pid_t pid, const std::string& symbol, const std::vector<unsigned char>& code,
          const char* what) {
  const auto address = SymbolAddress(pid, symbol);
  if (!address) {
    std::fprintf(stderr, "inject_fault: %s not found in the program's symbols\n", symbol.c_str());
    return 2;
  }
  if (!WriteCode(pid, *address, code)) {
    std::perror("inject_fault: writing the code");
    return 2;
  }
  std::printf("%s at 0x%llx\n", what, static_cast<unsigned long long>(*address));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--min-block") {
    const auto size = platform::ParseSize(argv[2]);
    if (!size || *size <= 0) {
      std::fprintf(stderr, "inject_fault: --min-block takes a size such as 32M\n");
      return 2;
    }
    large_block = static_cast<std::uint64_t>(*size);
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: inject_fault [--min-block SIZE] flip|stuck|alias|power|fpu|fma PID\n");
    return 2;
  }
  const std::string mode = argv[1];
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[2]));
  if (mode == "flip") return Flip(pid);
  if (mode == "stuck") return Stuck(pid);
  if (mode == "alias") return Alias(pid);
  // lea rax, [rdi + rsi]; ret
  if (mode == "power")
    return Patch(pid, "_ZN5bench10PowerInt64Ell", {0x48, 0x8d, 0x04, 0x37, 0xc3},
                 "the integer power now returns base + exponent");
  // fld1; ret
  if (mode == "fpu")
    return Patch(pid, "_ZN4diag12FpuBurnValueEi", {0xd9, 0xe8, 0xc3},
                 "the FPU burn's function now returns 1");
  // ret, at the start of each kernel
  if (mode == "fma") {
    for (const char* kernel : {"_ZN4diag19VectorChainsAvx512fEPd",
                               "_ZN4diag19VectorChainsAvx2FmaEPd", "_ZN4diag16VectorChainsSse2EPd"})
      if (const int status = Patch(pid, kernel, {0xc3}, "a vector kernel now returns at once");
          status != 0)
        return status;
    return 0;
  }
  std::fprintf(stderr,
               "usage: inject_fault [--min-block SIZE] flip|stuck|alias|power|fpu|fma PID\n");
  return 2;
}
