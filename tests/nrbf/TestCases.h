#pragma once
// The graphs the interop tests exchange with a real BinaryFormatter; tests/interop/Cases.cs
// builds the same values in C#.

#include "tests/nrbf/TestRecords.h"

namespace pigtest {

Progress MakeProgress();
Progress MakeNewProgress();
Groups MakeLevels();
Primitives MakeMaxPrimitives();
Primitives MakeMinPrimitives();
Collections MakeCollections();
RewardTable MakeRewardTable();

// A progress record with `levels` story results, for the benchmarks.
Progress MakeBigProgress(int levels);

}  // namespace pigtest
