// How much of a block the system holds in memory, from mincore.
#include "platform/resident.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace mrc::platform {
namespace {

constexpr size_t kPagesPerQuery = 1024;
constexpr unsigned char kResident = 1;

}  // namespace

bool isMostlyResident(const void* block, size_t size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t lead = (page - reinterpret_cast<uintptr_t>(block) % page) % page;
  const size_t pages = size > lead ? (size - lead) / page : 0;
  if (pages == 0) return true;

  // mincore takes no const, and only reads the mapping.
  auto* first = const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) + lead;
  size_t resident = 0;
  std::array<unsigned char, kPagesPerQuery> states;
  for (size_t done = 0; done < pages; done += kPagesPerQuery) {
    const size_t count = std::min(kPagesPerQuery, pages - done);
    // The block is mapped, so this fails only if the system cannot tell.
    if (mincore(first + done * page, count * page, states.data()) != 0) return true;
    resident += std::ranges::count_if(std::span(states).first(count),
                                      [](unsigned char state) { return state & kResident; });
  }
  return 2 * resident >= pages;
}

}  // namespace mrc::platform
