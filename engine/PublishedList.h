#pragma once

#include "engine/Synth.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

// A list the message thread edits and the audio thread walks at every sample. Every edit
// publishes a fresh immutable copy; the copy it replaces is retired through the Synth and freed
// once no audio block can still be reading it. The message thread works on `items()`; the audio
// thread reads `audioView()`. Edits go through the mutators below so they are always published,
// each under the engine's patch lock.
template <typename T>
class PublishedList
{
public:
    using Items = std::vector<T>;

    // `synthSlot` points to the owner's engine pointer, which is set after construction.
    explicit PublishedList(Synth* const* synthSlot) : synth(synthSlot)
    {
        auto empty = std::make_shared<Items>();
        active.store(empty.get(), std::memory_order_release);
        current = std::move(empty);
    }

    PublishedList(const PublishedList&) = delete;
    PublishedList& operator=(const PublishedList&) = delete;

    // Message thread.
    const Items& items() const noexcept { return *current; }
    size_t size() const noexcept { return current->size(); }
    bool empty() const noexcept { return current->empty(); }
    const T& operator[](size_t i) const { return (*current)[i]; }
    typename Items::const_iterator begin() const noexcept { return current->begin(); }
    typename Items::const_iterator end() const noexcept { return current->end(); }

    void push_back(T item)
    {
        const PatchEdit edit(*synth);
        auto next = std::make_shared<Items>(*current);
        next->push_back(std::move(item));
        publish(std::move(next));
    }

    void set(size_t index, T item)
    {
        const PatchEdit edit(*synth);
        auto next = std::make_shared<Items>(*current);
        (*next)[index] = std::move(item);
        publish(std::move(next));
    }

    void erase(size_t index)
    {
        const PatchEdit edit(*synth);
        auto next = std::make_shared<Items>(*current);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(index));
        publish(std::move(next));
    }

    template <typename Predicate>
    size_t eraseIf(Predicate pred)
    {
        const PatchEdit edit(*synth);
        auto next = std::make_shared<Items>(*current);
        const auto it = std::remove_if(next->begin(), next->end(), pred);
        const auto removed = static_cast<size_t>(std::distance(it, next->end()));
        if (removed == 0)
            return 0;
        next->erase(it, next->end());
        publish(std::move(next));
        return removed;
    }

    // The same items again (an empty list cleared) change nothing, so nothing is published.
    void assign(Items newItems)
    {
        const PatchEdit edit(*synth);
        if (newItems == *current)
            return;
        publish(std::make_shared<Items>(std::move(newItems)));
    }
    void clear() { assign({}); }

    // Audio thread: the list as last published.
    const Items& audioView() const noexcept { return *active.load(std::memory_order_acquire); }

private:
    void publish(std::shared_ptr<Items> next)
    {
        Synth* s = *synth;
        active.store(next.get(), std::memory_order_release);
        std::shared_ptr<Items> old = std::move(current);
        current = std::move(next);
        // Without an engine the owner has never been published, so nobody else can be reading.
        if (s != nullptr)
            s->retire(s->completePublication(), std::move(old));
    }

    Synth* const* synth;
    std::shared_ptr<Items> current;
    std::atomic<Items*> active { nullptr };
};
