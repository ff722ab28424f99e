// Display-list names that copies of an object share. A copy names the same list as its source,
// so the list must go with the last of them, never twice and never while one still names it.
#pragma once

#include <cstdint>
#include <memory>

class TDisplayListShare {
  public:
    TDisplayListShare() = default;
    // A holder and its copies share one list; copying the share is what Assign does.
    TDisplayListShare(const TDisplayListShare&) = default;
    TDisplayListShare& operator=(const TDisplayListShare&) = default;

    // Gives `copy` a part in the list `listId` this holder names (taking a part first if this
    // holder had none). Names 0 and below are no list and are not shared.
    void ShareWith(std::int32_t listId, TDisplayListShare& copy) const;
    // The holder lets go of `listId`: the list is deleted unless a copy still shares it. Needs a
    // current context only when a list is actually deleted.
    void Release(std::int32_t listId);

  private:
    struct Owner {
        explicit Owner(std::int32_t id) : Id(id) {}
        ~Owner();
        std::int32_t Id;
    };
    mutable std::shared_ptr<Owner> Part;
};
