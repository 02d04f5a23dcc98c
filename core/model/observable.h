#pragma once
// Observers are told that an object is about to change, on the thread that changes it (the main
// thread). They must not change the object from inside the notice.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace kestrune {

class Observable {
public:
    using Token = std::size_t;

    Token observe(std::function<void()> willChange) {
        observers_.emplace_back(next_, std::move(willChange));
        return next_++;
    }
    void unobserve(Token token) {
        std::erase_if(observers_, [token](const auto& o) { return o.first == token; });
    }

protected:
    void notifyWillChange() {
        // A copy, so an observer may unobserve from inside its notice.
        auto current = observers_;
        for (auto& [token, fn] : current) fn();
    }

private:
    std::vector<std::pair<Token, std::function<void()>>> observers_;
    Token next_ = 1;
};

}  // namespace kestrune
