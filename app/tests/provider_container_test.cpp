#include "providers/provider_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> journal;

struct Thing {
  explicit Thing(std::string name, Thing* from = nullptr) : name(std::move(name)), from(from) {
    journal.push_back("make " + this->name);
  }
  ~Thing() { journal.push_back("destroy " + name); }
  std::string name;
  Thing* from;
};

const Provider<Thing> baseProvider{[](ProviderContainer&) { return std::make_unique<Thing>("base"); },
                                   [](Thing& t) { journal.push_back("dispose " + t.name); }};
const Provider<Thing> derivedProvider{
    [](ProviderContainer& c) { return std::make_unique<Thing>("derived", &c.read(baseProvider)); },
    [](Thing& t) { journal.push_back("dispose " + t.name + " (base still " + t.from->name + ")"); }};
const Provider<Thing> plainProvider{[](ProviderContainer&) { return std::make_unique<Thing>("plain"); }};

TEST(ProviderContainer, MakesOnFirstUseOnceAndEndsNewestFirst) {
  journal.clear();
  {
    ProviderContainer c;
    EXPECT_TRUE(journal.empty());  // nothing is made before it is used
    Thing& d = c.read(derivedProvider);
    EXPECT_EQ(&d, &c.read(derivedProvider));
    EXPECT_EQ(d.from, &c.read(baseProvider));
    c.read(plainProvider);
    EXPECT_EQ(journal, (std::vector<std::string>{"make base", "make derived", "make plain"}));
    journal.clear();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy plain", "dispose derived (base still base)",
                                               "destroy derived", "dispose base", "destroy base"}));
}

TEST(ProviderContainer, EachContainerHasItsOwnValues) {
  ProviderContainer a, b;
  EXPECT_NE(&a.read(plainProvider), &b.read(plainProvider));
}

}  // namespace
