// Checks of what the references of a whole file make: each names a definition or an import
// item that is there, and the definitions of the file, followed through their instances,
// neither come back to themselves (linking would never end) nor grow without bound when
// compiled and linked.
#include <algorithm>
#include <deque>
#include "reader.h"

using namespace nativefmt;

namespace {

constexpr ResultCode kBad = RC_FILE_INVALID;

constexpr uint64_t kMaxBytes = 256ull * 1024 * 1024;   // compiled data of one definition
constexpr uint64_t kMaxTwins = 1ull << 20;            // instances linked below one definition
constexpr uint64_t kMaxDepth = 64;                    // definitions and contents, nested

bool IsDef(DeclTypeCode code)
{
    return code == DECL_NODE_DEF || code == DECL_EVENT_DEF || code == DECL_ACTION_DEF || code == DECL_PART_DEF;
}

uint64_t PrimitiveSize(int32_t prim)
{
    switch (prim) {
    case PRIM_BYTE: return 1;
    case PRIM_NONE:
    case -107: return 0;
    default: return 4;
    }
}

} // namespace

ResultCode Reader::RefsCheck()
{
    const int32_t slots = static_cast<int32_t>(slotCodes_.size());
    for (const RefUse& r : refs_) {
        if (IsPrimitive(r.def) || r.fileTab < 0 || r.def < 0)
            continue;
        if (r.fileTab >= entries_)
            return kBad;
        if (r.fileTab == 0) {
            if (r.def >= slots || !IsDef(slotCodes_[static_cast<size_t>(r.def)]))
                return kBad;
            continue;
        }
        const std::vector<bool>& used = importUsed_[static_cast<size_t>(r.fileTab)];
        if (static_cast<size_t>(r.def) >= used.size() || !used[static_cast<size_t>(r.def)])
            return kBad;
    }
    for (int32_t d : eventDefs_)
        if (d >= slots)
            return kBad;
    return RC_OK;
}

ResultCode Reader::GraphCheck()
{
    const size_t n = slotCodes_.size();
    std::vector<std::vector<size_t>> uses(n);   // indices into refs_, by holding declaration
    std::vector<uint32_t> incoming(n, 0);
    for (size_t i = 0; i < refs_.size(); ++i) {
        const RefUse& r = refs_[i];
        if (r.ownerSlot < 0)
            continue;
        uses[static_cast<size_t>(r.ownerSlot)].push_back(i);
        if (r.fileTab == 0 && r.def >= 0)
            ++incoming[static_cast<size_t>(r.def)];
    }

    // Definitions in an order where each comes before those its instances name.
    std::vector<size_t> order;
    order.reserve(n);
    std::deque<size_t> ready;
    for (size_t s = 0; s < n; ++s)
        if (incoming[s] == 0)
            ready.push_back(s);
    while (!ready.empty()) {
        size_t s = ready.front();
        ready.pop_front();
        order.push_back(s);
        for (size_t i : uses[s]) {
            const RefUse& r = refs_[i];
            if (r.fileTab == 0 && r.def >= 0 && --incoming[static_cast<size_t>(r.def)] == 0)
                ready.push_back(static_cast<size_t>(r.def));
        }
    }
    if (order.size() != n)
        return kBad;

    // What compiling and linking each definition will make, the named ones first.
    std::vector<uint64_t> bytes(n, 0), twins(n, 0), depth(n, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        size_t s = *it;
        uint64_t b = 0, t = 0, d = 0;
        for (size_t i : uses[s]) {
            const RefUse& r = refs_[i];
            bool own = r.fileTab == 0 && r.def >= 0;
            size_t target = own ? static_cast<size_t>(r.def) : 0;
            if (IsPrimitive(r.def))
                b += PrimitiveSize(r.def);
            else if (own)
                b += bytes[target];
            if (r.code == DECL_PART_INST)
                t += 1 + (own ? twins[target] : 0);
            d = std::max<uint64_t>(d, static_cast<uint64_t>(r.level) + (own ? depth[target] : 0));
            if (b > kMaxBytes || t > kMaxTwins || d > kMaxDepth)
                return kBad;
        }
        bytes[s] = b;
        twins[s] = t;
        depth[s] = d;
    }
    return RC_OK;
}
