// The program's name and version, as the window's title and the command line show them.
#pragma once

namespace quorvel {

inline constexpr const char* programname = "quorvel-kest";
inline constexpr const char* programversion = "1.6b";

// The program and version written into a result table's header.
inline constexpr const char* resulttableprogram = "Quorvel Kest Version 1.6b";

}  // namespace quorvel
