#pragma once
// The built-in channel tables: logo file names of known channels, and the default position of
// known channels in the play list. Names are UTF-8 as broadcast; a trailing blank is part of a name.

#include <cstddef>
#include <cstdint>

struct ChannelLogoRow {
    const char *name;
    const char *logo;
};

struct ChannelOrderRow {
    std::uint64_t order;
    const char *name;
};

extern const ChannelLogoRow kChannelLogoRows[];
extern const std::size_t kChannelLogoRowCount;
extern const ChannelOrderRow kChannelOrderRows[];
extern const std::size_t kChannelOrderRowCount;
