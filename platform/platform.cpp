// Keeps each platform library non-empty while a folder has no sources of its own yet.
namespace {
[[maybe_unused]] int anchor = 0;
}
