#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

// The image host's pictures: the twenty credit badges, drawn once, and the item and shop
// pictures, drawn on first request and kept. Safe to use from any number of threads.
class ImageStore
{
public:
    ImageStore();

    // The GIF of a badge by file name ("b_red_1.gif"), or nullptr for another name.
    const std::string *Badge(std::string_view fileName) const;

    // The JPEG of a catalogue id, labelled with its kind when one is given; the caller makes
    // sure the id is one of the catalogue's, so the cache stays bounded.
    std::string Picture(long long id, std::string_view label = {});

private:
    std::map<std::string, std::string, std::less<>> m_badges;
    std::mutex m_mutex;
    std::unordered_map<long long, std::string> m_pictures;
};

} // namespace velmora
