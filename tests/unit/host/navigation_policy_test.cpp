/*
 * Checks which addresses the page's view may move to. A navigation passes only if it stays in the
 * same view and its address begins with the page's origin; files, web and script addresses and new
 * windows are refused.
 */
#include <gtest/gtest.h>

#include "host/navigation_policy.h"

using calventa::host::NavigationAllowed;
using calventa::host::NavigationKind;

namespace {

constexpr const char* kOrigin = "calventa://app/";

struct Case {
  const char* name;
  NavigationKind kind;
  const char* uri;
  bool allowed;
};

TEST(NavigationPolicy, OnlyThePagesOwnDocumentsInTheSameView) {
  const Case cases[] = {
      {"the page", NavigationKind::SameView, "calventa://app/index.html", true},
      {"the page reloaded with a fragment", NavigationKind::SameView, "calventa://app/index.html#x", true},
      {"an item card's file link", NavigationKind::SameView, "file:///home/u/Desktop/Report.pdf", false},
      {"a dropped folder", NavigationKind::SameView, "file:///home/u/Desktop/Photos/", false},
      {"a web address", NavigationKind::SameView, "https://example.invalid/", false},
      {"a script address", NavigationKind::SameView, "javascript:alert(1)", false},
      {"another host of the scheme", NavigationKind::SameView, "calventa://apps/index.html", false},
      {"the origin without its slash", NavigationKind::SameView, "calventa://app", false},
      {"empty", NavigationKind::SameView, "", false},
      {"middle or Ctrl click on a card", NavigationKind::NewWindow, "file:///home/u/Desktop/Report.pdf", false},
      {"even the page in a new window", NavigationKind::NewWindow, "calventa://app/index.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NavigationAllowed(c.kind, c.uri, kOrigin), c.allowed) << c.name;
}

// Every text begins with the empty text, so a bare prefix check would let all addresses through.
// An empty origin needs its own refusal.
TEST(NavigationPolicy, AnEmptyOriginAllowsNothing) {
  EXPECT_FALSE(NavigationAllowed(NavigationKind::SameView, "calventa://app/index.html", ""));
}

}  // namespace
