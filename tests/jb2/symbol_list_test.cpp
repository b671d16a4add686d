// Symbol lists against plain copies.
#include "jb2/src/libjbig2/symbol_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace mrc::test {
namespace {

TEST(Jb2SymbolLists, AChainOfCutsAndJoinsKeepsItsOrderAndStaysShallow) {
  const std::vector<Jb2Symbol> symbols(1000);
  std::mt19937 random(1);
  std::deque<Jb2SymbolList> lists;
  Jb2SymbolTree tree;
  std::vector<const Jb2Symbol*> expected;

  // Each list is the last one, with a new symbol put in at its front, its back or anywhere.
  for (const Jb2Symbol& symbol : symbols) {
    const uint32_t places[] = {0, tree.count, static_cast<uint32_t>(random() % (tree.count + 1))};
    const uint32_t at = places[random() % 3];
    expected.insert(expected.begin() + at, &symbol);
    Jb2SymbolList& list = lists.emplace_back(kHeap);
    Jb2SymbolRun rest = {tree};
    ASSERT_TRUE(list.append(rest.take(at)) && list.append({{.array = &symbol, .count = 1}}) &&
                list.append(rest) && list.finish());
    tree = list.all().tree;
    ASSERT_LE(tree.height, 1.45 * std::log2(tree.count));
  }
  ASSERT_EQ(lists.back().size(), expected.size());
  for (uint32_t id = 0; id < expected.size(); ++id) ASSERT_EQ(&lists.back()[id], expected[id]);
}

}  // namespace
}  // namespace mrc::test
