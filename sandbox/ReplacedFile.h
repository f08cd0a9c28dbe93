#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Puts the text at the path as a new file of ours: it is written to a fresh file (made with
// O_EXCL, so never one somebody prepared) in the path's folder and then renamed onto the path.
// Whatever was at the path before, a symbolic link or another user's file, is replaced and never
// followed or written into; where the folder forbids replacing it (another user's file in a
// sticky folder such as /tmp), nothing is written. Raises std::runtime_error naming the path.
void ReplaceFile(const std::string &path, std::string_view text, unsigned mode);

} // namespace velmora
