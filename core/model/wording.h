#pragma once
// The words core composes for people. They are written in English, which data out (JSON, CSV, metrics)
// keeps; a window hands its own Wording so the same texts read in the user's language. Every source is
// marked with KESTRUNE_TEXT, under the one context core's texts share, so the translation tools find it.
#include <initializer_list>
#include <string>
#include <unordered_map>

#define KESTRUNE_TEXT(context, source) source

namespace kestrune {

// The context of every KESTRUNE_TEXT in core.
inline constexpr const char* coreTextContext = "kestrune::core";

class Wording {
public:
    virtual ~Wording() = default;

    // `source`, a text marked with KESTRUNE_TEXT, in this wording's language.
    virtual std::string operator()(const char* source) const { return source; }

    // The source language, as data out needs it.
    static const Wording& english();
};

// `inner` with each text looked up once: for one build of many rows that word the same few texts.
class RememberingWording final : public Wording {
public:
    explicit RememberingWording(const Wording& inner) : inner_(inner) {}
    std::string operator()(const char* source) const override;

private:
    const Wording& inner_;
    mutable std::unordered_map<std::string, std::string> seen_;
};

// `pattern` with %1, %2... filled in from `args`, in order; a number with no argument is left as it is.
std::string filled(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace kestrune
