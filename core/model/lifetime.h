#pragma once
// Lets work that runs later see whether the object that queued it is still there. The owner holds a
// Lifetime and ends it on the main thread before anything the work touches goes; the work holds a
// Lifetime::Watch (a copy is safe on any thread) and does nothing once the owner has ended.
#include <memory>
#include <utility>

namespace kestrune {

class Lifetime {
public:
    class Watch {
    public:
        bool alive() const { return !token_.expired(); }
        // `fn` wrapped so that it runs only while the owner lives. Call the wrapper on the thread that
        // ends the owner, or hold the owner's members alive some other way (a queue joined after end()).
        template <class F>
        auto guard(F fn) const {
            return [token = token_, fn = std::move(fn)](auto&&... args) mutable {
                if (!token.expired()) fn(std::forward<decltype(args)>(args)...);
            };
        }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<void> token) : token_(std::move(token)) {}
        std::weak_ptr<void> token_;
    };

    Lifetime() = default;
    ~Lifetime() = default;  // ends
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(token_); }
    // From here on every watch reads as gone.
    void end() { token_.reset(); }

private:
    std::shared_ptr<void> token_ = std::make_shared<char>();
};

}  // namespace kestrune
