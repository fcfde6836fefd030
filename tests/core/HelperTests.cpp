// Object, list and callback helpers.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/ActionHelpers.h"
#include "game/core/ListHelpers.h"
#include "game/core/ObjectHelpers.h"

using namespace pigmora;

namespace {

// Tests three small helpers: clearing an object's children, picking from or emptying a list at
// random, and binding arguments to a callback. The first two need a live Engine, which runs the
// frames and is given the random seed.
TEST(ObjectHelpers, ChildrenAreDetachedAtOnceAndGoneAfterTheFrame) {
    engine::Engine engine;
    engine::GameObject* list = engine::GameObject::Create("List");
    // Handles turn false once their object is destroyed, which a raw pointer could not show.
    std::vector<engine::Handle<engine::GameObject>> rows;
    for (int i = 0; i < 3; ++i) {
        rows.emplace_back(engine::GameObject::Create("Row", list));
    }
    ObjectHelpers::ClearAllChildrenFromObject(list);
    EXPECT_EQ(list->ChildCount(), 0u);
    // A list rebuilt in the same frame holds only the new rows.
    engine::GameObject::Create("NewRow", list);
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(list->ChildCount(), 1u);
    for (auto& h : rows) {
        EXPECT_FALSE(h);
    }
    ObjectHelpers::ClearAllChildrenFromObject(nullptr);
}

TEST(ListHelpers, PicksEveryIndexAndNothingFromAnEmptyList) {
    engine::Engine engine({.seed = 5});
    std::vector<int> list = {10, 20, 30, 40};
    std::set<int> seen;
    // With four values, 200 draws make missing one of them practically impossible.
    for (int i = 0; i < 200; ++i) {
        seen.insert(*ListHelpers::GetRandomFromList(list));
    }
    EXPECT_EQ(seen, (std::set<int>{10, 20, 30, 40}));

    std::set<int> removed;
    // Each call shortens the list by one, and the empty optional from the empty list ends the loop
    // after four removals.
    while (auto v = ListHelpers::RemoveRandomFromList(list)) {
        removed.insert(*v);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(removed, (std::set<int>{10, 20, 30, 40}));
    EXPECT_FALSE(ListHelpers::GetRandomFromList(list).has_value());
}

TEST(ActionHelpers, CurryBindsTheArgumentsWhenMade) {
    std::vector<std::string> got;
    std::string row = "row3";
    auto cb = ActionHelpers::Curry(
        [&](const std::string& name, int n) { got.push_back(name + "/" + std::to_string(n)); }, row,
        3);
    // The callback holds its own copy of the string, so this change must not reach it.
    row = "changed";
    cb();
    cb();
    EXPECT_EQ(got, (std::vector<std::string>{"row3/3", "row3/3"}));
}

}  // namespace
