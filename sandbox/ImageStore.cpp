/*
 * Holds the image host's pictures. Badges are drawn once in the constructor and only read
 * afterwards, while item pictures are drawn on first request and cached under a mutex.
 */
#include "sandbox/ImageStore.h"

#include "sandbox/Badges.h"
#include "sandbox/ItemPicture.h"

namespace velmora {

ImageStore::ImageStore()
{
    PrepareLabelFont();
    // Levels run from 1 to kCreditLevels, and each is keyed by its BadgeFileName.
    for (int level = 1; level <= kCreditLevels; ++level) {
        m_badges.emplace(std::string(BadgeFileName(level)), DrawBadgeGif(level));
    }
}

const std::string *ImageStore::Badge(std::string_view fileName) const
{
    // The transparent std::less<> lets a string_view key be looked up without building a
    // std::string.
    const auto found = m_badges.find(fileName);
    return found == m_badges.end() ? nullptr : &found->second;
}

std::string ImageStore::Picture(long long id, std::string_view label)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_pictures.find(id); found != m_pictures.end()) {
            return found->second;
        }
    }
    // Drawing happens outside the lock so callers do not wait on one another. If two threads miss
    // the same id, both draw it, emplace keeps the first stored picture, and both return a copy of
    // that one.
    std::string picture = DrawItemJpeg(id, label);
    const std::lock_guard lock(m_mutex);
    return m_pictures.emplace(id, std::move(picture)).first->second;
}

} // namespace velmora
