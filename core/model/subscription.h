#pragma once
// Following what an object publishes, for as long as the follower lives. The plain form hears each
// notice as it is given, before the change. The posted form runs its handler on the main thread once
// the change is done, and only while the subscription lives: a handler queued before its owner went
// does nothing. Ending (destruction, reset) unobserves. Made, moved and ended on the main thread; the
// object followed must outlive the subscription.
#include <functional>
#include <memory>
#include <utility>

#include "core/model/lifetime.h"
#include "core/model/observable.h"
#include "core/ports/dispatch.h"

namespace kestrune {

class Subscription {
public:
    Subscription() = default;
    Subscription(Observable& source, std::function<void()> willChange)
        : source_(&source), token_(source.observe(std::move(willChange))) {}
    Subscription(Observable& source, Dispatch& dispatch, std::function<void()> changed)
        : lifetime_(std::make_unique<Lifetime>()) {
        // One handler for every notice, not a copy per notice.
        auto handler = std::make_shared<std::function<void()>>(std::move(changed));
        source_ = &source;
        token_ = source.observe([&dispatch, watch = lifetime_->watch(), handler] {
            dispatch.asyncMain(watch.guard([handler] { (*handler)(); }));
        });
    }
    ~Subscription() { reset(); }

    Subscription(Subscription&& other) noexcept
        : source_(std::exchange(other.source_, nullptr)),
          token_(other.token_),
          lifetime_(std::move(other.lifetime_)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            source_ = std::exchange(other.source_, nullptr);
            token_ = other.token_;
            lifetime_ = std::move(other.lifetime_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset() {
        if (lifetime_) lifetime_->end();
        lifetime_.reset();
        if (source_) source_->unobserve(token_);
        source_ = nullptr;
    }

private:
    Observable* source_ = nullptr;
    Observable::Token token_ = 0;
    std::unique_ptr<Lifetime> lifetime_;  // on the heap, so a move keeps the queued handlers' watch
};

}  // namespace kestrune
