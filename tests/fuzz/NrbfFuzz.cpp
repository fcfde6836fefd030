// Fuzz target for the binary object reader. Besides "no crash, no leak, no undefined
// behaviour", it checks what must hold for every stream the reader accepts:
//   - the writer writes the document, and the reader reads that back;
//   - writing is stable: writing the re-read document gives the same bytes;
//   - the data tool's JSON form builds a document the writer accepts;
//   - mapping onto typed records never misbehaves, whatever the root holds.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Record.h"
#include "engine/nrbf/Writer.h"
#include "tests/nrbf/TestCases.h"
#include "tools/pigmora-data/DataJson.h"

namespace {

namespace nrbf = engine::nrbf;
using namespace pigtest;

const nrbf::ReadOptions& Options() {
    static const nrbf::ReadOptions options = [] {
        nrbf::ReadOptions o{
            nrbf::AllowListFor<Progress, Groups, Primitives, Collections, RewardTable>(), {}};
        for (const std::string& name : pigmora::data::GameRecordTypes()) {
            o.allowList.AllowGameType(name);
        }
        o.allowList.AllowGameType("A").AllowGameType("B");
        return o;
    }();
    return options;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = nrbf::Read(std::span(data, size), Options());
    if (!doc) {
        return 0;
    }
    auto first = nrbf::Write(*doc);
    Check(first.Ok());
    auto again = nrbf::Read(*first, Options());
    Check(again.Ok());
    auto second = nrbf::Write(*again);
    Check(second.Ok() && *second == *first);

    auto built = pigmora::data::BuildDocument(pigmora::data::DumpJson(*doc));
    Check(built.Ok());
    Check(nrbf::Write(*built).Ok());

    (void)nrbf::FromDocument<Progress>(*doc);
    (void)nrbf::FromDocument<Groups>(*doc);
    (void)nrbf::FromDocument<Primitives>(*doc);
    (void)nrbf::FromDocument<Collections>(*doc);
    (void)nrbf::FromDocument<RewardTable>(*doc);
    return 0;
}
