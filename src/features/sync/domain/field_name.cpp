/*
 * Keeps one shared text behind each handle to a field name. Construction looks the text up in a
 * table of schema names, built on first use and only read afterwards; a hit points at the table's
 * block, a miss allocates a block with a count of one. Copies and destructors go through retain
 * and release, which touch the count only for blocks outside the table.
 */
#include "features/sync/domain/field_name.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "features/sync/domain/sync_schema.hpp"

namespace bramet {

struct FieldName::Block {
    // Not counted: the empty name and the schema's names live as long as the process.
    bool lasting;
    std::atomic<std::size_t> refs;
    std::string text;
};

namespace {

// The schema's names (and "deleted"), found by hash in a table built once.
class LastingFieldNames {
public:
    LastingFieldNames() {
        add("");
        add("deleted");
        for (const auto& [kind, schema] : brametSyncSchema().kinds()) {
            for (const std::string& name : schema.fields()) add(name);
        }
    }

    // Linear probing from the hash's slot, wrapping at the end; a miss is known only at a free
    // slot, so the table must never fill up.
    FieldName::Block* find(std::string_view text) const {
        const std::size_t h = std::hash<std::string_view>{}(text);
        for (std::size_t at = h & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
            FieldName::Block* block = _slots[at];
            if (block == nullptr) return nullptr;
            if (block->text == text) return block;
        }
    }
    FieldName::Block* empty() const { return _empty; }

private:
    // Well above the schema's few dozen names: probes stay short.
    static constexpr std::size_t kSlots = 512;

    void add(const std::string& text) {
        // A name used by several kinds is added once, so its handles all share one block.
        if (find(text) != nullptr) return;
        _blocks.push_back(std::unique_ptr<FieldName::Block>(new FieldName::Block{true, 0, text}));
        FieldName::Block* block = _blocks.back().get();
        if (text.empty()) _empty = block;
        std::size_t at = std::hash<std::string_view>{}(text) & (kSlots - 1);
        while (_slots[at] != nullptr) at = (at + 1) & (kSlots - 1);
        _slots[at] = block;
    }

    std::vector<std::unique_ptr<FieldName::Block>> _blocks;
    std::array<FieldName::Block*, kSlots> _slots{};
    FieldName::Block* _empty = nullptr;
};

const LastingFieldNames& lastingFieldNames() {
    static const LastingFieldNames names;
    return names;
}

}  // namespace

FieldName::Block* FieldName::emptyBlock() noexcept { return lastingFieldNames().empty(); }

FieldName::FieldName() noexcept : _block(emptyBlock()) {}

FieldName::FieldName(std::string_view text) {
    if (Block* lasting = lastingFieldNames().find(text)) {
        _block = lasting;
        return;
    }
    _block = new Block{false, 1, std::string(text)};
}

const std::string& FieldName::str() const noexcept { return _block->text; }

bool FieldName::lasting() const noexcept { return _block->lasting; }

void FieldName::retain() const noexcept {
    // The caller already holds a reference, so the block can't vanish here and relaxed order is
    // enough.
    if (!_block->lasting) _block->refs.fetch_add(1, std::memory_order_relaxed);
}

void FieldName::release() noexcept {
    if (_block->lasting) return;
    // The release that takes the count from 1 to 0 frees the block; acquire-release order puts the
    // other threads' last uses before the delete.
    if (_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete _block;
}

}  // namespace bramet
