#pragma once

// The version under which the player names itself: in its log, in the title of the statistics overlay and to
// servers. A macro, so that texts can be joined to it where they are written.
#define OS_VERSION_TEXT "release-1.0.23.00"
