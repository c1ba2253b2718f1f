#pragma once

#include "lumisto/source.h"
#include "lumisto/status.h"
#include "player/dmif/DL_Session.h"
#include "player/dmif/DL_Source.h"

#include <memory>
#include <string_view>

// These functions choose a kind of session and construct it. None of them opens the presentation: that
// happens at init. On failure `session` is left alone.

/// Chooses by the scheme, "file:" or "rtsp:", and by a file's extension. Any other scheme gives kBadURL.
OS_Status DL_CreateSessionForURL(std::string_view url, std::unique_ptr<DL_Session>& session);

/// Chooses by the extension of `name`, or else by the first four bytes; kDeliveryIoError when those cannot be
/// read.
OS_Status DL_CreateSessionForData(std::string_view name, const DL_HostData& data,
                                  std::unique_ptr<DL_Session>& session);

/// Presents one stream of packets from the host. The source is borrowed by the session and its clones.
OS_Status DL_CreatePacketStreamSession(std::string_view url, DL_PacketSource& source,
                                       std::unique_ptr<DL_Session>& session);

/// For a source that holds an SDP description.
OS_Status DL_CreateSessionForSDP(DL_Source source, std::unique_ptr<DL_Session>& session);
