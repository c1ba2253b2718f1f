// The entry points of the host block. They check what the host passed and forward to the client.

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Scene.h"
#include "general/util/UT_StringSlice.h"
#include "lumisto/client.h"
#include "player/client/CL_Client.h"
#include "player/dmif/DL_Source.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace {

constexpr double kUnknownDuration = -1.0;
constexpr double kDefaultFrameDuration = 0.05;

// Null before create and after destroy, so each entry has to test it. The block itself must not be
// null.
CL_Client* clientOf(const CL_HostBlock* block)
{
    return static_cast<CL_Client*>(block->client);
}

ML_MediaObject* mediaOf(const CL_HostBlock* block)
{
    return clientOf(block) ? clientOf(block)->getMediaObject() : nullptr;
}

/// Keeps MPEG-J applications out. By setting a field from their own threads they can reach the scene objects,
/// the renderer and the tree of media objects.
SG_SceneLock lockScene(const CL_HostBlock* block)
{
    return SG_SceneLock(clientOf(block) ? clientOf(block)->getSceneGraph() : nullptr);
}

/// Runs a call on the block's client. No exception gets past it, and a call without a result counts as kOk.
template <typename Call>
OS_Status withClient(CL_HostBlock* block, Call call)
{
    // Checked ahead of the call, because the lambdas and members below take the client by
    // reference.
    if (!clientOf(block))
        return kInternalError;
    const SG_SceneLock lock = lockScene(block);
    return OS_guarded([&] {
        // A void call has no value to return as a status, so the two cases need separate branches.
        if constexpr (std::is_void_v<decltype(call(*clientOf(block)))>) {
            call(*clientOf(block));
            return kOk;
        } else {
            return call(*clientOf(block));
        }
    });
}

/// An entry that passes its arguments on to a member function as they are.
template <auto member, typename Result = OS_Status, typename... Arguments>
Result forward(CL_HostBlock* block, Arguments... arguments)
{
    // When this is assigned to a field of the block, the compiler deduces Arguments from the
    // field's function type. With void as Result the cast discards the status, for fields that
    // return nothing.
    return static_cast<Result>(
        withClient(block, [&](CL_Client& client) { return (client.*member)(arguments...); }));
}

void doNothing(CL_HostBlock* /*block*/) {}

OS_Status destroy(CL_HostBlock* block)
{
    // The field is cleared before the client is deleted, so a call that comes back through the
    // block during the teardown finds no client. A second destroy has nothing to delete and still
    // returns kOk.
    const std::unique_ptr<CL_Client> client(static_cast<CL_Client*>(std::exchange(block->client, nullptr)));
    return kOk;
}

OS_Status create(CL_HostBlock* block)
{
    // Calling create on a block that has a client replaces that client.
    OS_TRY(destroy(block));
    return OS_guarded([&] {
        auto client = std::make_unique<CL_Client>(*block);
        client->readConfiguration();
        // The block receives the client only once its configuration is read. If an exception comes
        // earlier, the unique_ptr deletes the client and the field stays null.
        block->client = client.release();
        return kOk;
    });
}

OS_Status init(CL_HostBlock* block, uint32_t /*unused1*/, uint32_t /*unused2*/, void* window)
{
    return forward<&CL_Client::init>(block, window);
}

OS_Status openData(CL_HostBlock* block, const char* name, void* context, DL_ReadFunction read,
                   uint32_t length)
{
    const DL_HostData data{context, read, length};
    // Without a read function there is no host data, and the name is opened as an ordinary URL or
    // path. That is how open uses this function.
    return forward<&CL_Client::open>(block, UT_StringSlice(name), read ? &data : nullptr);
}

OS_Status open(CL_HostBlock* block, const char* url)
{
    return openData(block, url, nullptr, nullptr, 0);
}

OS_Status openPacketStream(CL_HostBlock* block, const char* url, DL_PacketSource* source)
{
    return withClient(block, [&](CL_Client& client) {
        // The null test has to come before the dereference, so this entry cannot go through
        // forward.
        return source ? client.openPacketStream(UT_StringSlice(url), *source) : kInternalError;
    });
}

OS_Status idle(CL_HostBlock* block, double time, double* mediaTime)
{
    // CL_Client has two overloads of idle, and a bare member pointer would be ambiguous as a
    // template argument. The lambdas here and in flush choose one by its arguments.
    return withClient(block, [&](CL_Client& client) { return client.idle(time, mediaTime); });
}

OS_Status flush(CL_HostBlock* block)
{
    return withClient(block, [](CL_Client& client) { return client.idle(); });
}

OS_Status sendMouseEvent(CL_HostBlock* block, uint32_t type, int32_t x, int32_t y, uint32_t button,
                         uint32_t /*unused1*/, uint32_t /*unused2*/)
{
    return forward<&CL_Client::sendMouseEvent>(block, type, x, y, button);
}

OS_Status sendKeyEvent(CL_HostBlock* block, uint32_t pressed, uint32_t key, uint32_t /*unused1*/,
                       uint32_t /*unused2*/)
{
    return forward<&CL_Client::sendKeyEvent>(block, pressed != 0, key);
}

uint32_t setTranslationAndScale(CL_HostBlock* block, int32_t x, int32_t y, float scaleX, float scaleY)
{
    // The result is a truth value, not a status, so this entry takes the lock itself instead of
    // using withClient.
    const SG_SceneLock lock = lockScene(block);
    return clientOf(block) && clientOf(block)->setTranslationAndScale(x, y, scaleX, scaleY);
}

OS_Status setMatrix(CL_HostBlock* block, const float* matrix)
{
    // The host must pass nine floats, since the pointer carries no length. The client copies them,
    // so they need not outlive the call.
    return matrix ? forward<&CL_Client::setMatrix>(block, std::span<const float, 9>(matrix, 9))
                  : kInternalError;
}

void resetClip(CL_HostBlock* block, uint32_t /*unused*/)
{
    forward<&CL_Client::resetClip, void>(block);
}

OS_Status setProperty(CL_HostBlock* block, const char* key, const char* value)
{
    // Both strings become string views in the client, and a view must not be built from a null
    // pointer.
    return key && value ? forward<&CL_Client::setProperty>(block, key, value) : kInternalError;
}

bool isInitialised(CL_HostBlock* block)
{
    return clientOf(block) && clientOf(block)->isInitialised();
}

uint32_t isSecureMode(CL_HostBlock* block)
{
    // Without a client the answer is 1, as for a client that is not in fast mode.
    return !clientOf(block) || !clientOf(block)->isFastMode();
}

uint32_t hasMedia(CL_HostBlock* block)
{
    return mediaOf(block) != nullptr;
}

double getDuration(CL_HostBlock* block)
{
    return mediaOf(block) ? mediaOf(block)->getDuration() : kUnknownDuration;
}

double getFrameDuration(CL_HostBlock* block)
{
    const SG_SceneLock lock = lockScene(block);
    return mediaOf(block) ? mediaOf(block)->getFrameDuration() : kDefaultFrameDuration;
}

void getNaturalSize(CL_HostBlock* block, uint32_t* width, uint32_t* height)
{
    // Set first, so that the host gets 352 x 288 even when there is no client or the call fails.
    // Either pointer may be null.
    CL_Client::Size size = CL_Client::kDefaultSize;
    std::ignore = withClient(block, [&](CL_Client& client) { size = client.getNaturalSize(); });
    if (width)
        *width = size.width;
    if (height)
        *height = size.height;
}

OS_Status getBytesReceived(CL_HostBlock* block, uint64_t* bytes)
{
    const SG_SceneLock lock = lockScene(block);
    return mediaOf(block) && bytes ? mediaOf(block)->read<kPropertyBytesReceived>(*bytes) : kInternalError;
}

bool isReady(CL_HostBlock* block, OS_Status* status)
{
    const SG_SceneLock lock = lockScene(block);
    // True means that there is nothing left to wait for, not that the start succeeded; the status
    // tells which. Without media the answer is true with kInternalError, so a host that polls does
    // not wait forever.
    const OS_Status playStatus = mediaOf(block) ? mediaOf(block)->getPlayStatus() : kInternalError;
    if (status)
        *status = playStatus;
    return playStatus != kNotReady;
}

uint32_t isFrozen(CL_HostBlock* block)
{
    const SG_SceneLock lock = lockScene(block);
    return mediaOf(block) && mediaOf(block)->isFrozen();
}

} // namespace

// Must run before any other use of the block, because it fills in the functions that the host
// calls. It makes no client: that is left to create.
OS_Status CL_Client_Setup(CL_HostBlock* block)
{
    if (!block)
        return kIncompatibleVersion;
    // The version is compared before any field is written, as a host with another version may have
    // laid out its block differently.
    if (block->version != CL_INTERFACE_VERSION) {
        // The status's own text is older than the headers that a host is built with, so this says what helps.
        OS_LOG_ERROR(
            "client",
            "the host was built for version %u of the player interface, and this library has version %d: "
            "rebuild the host against this library's lumisto/client.h",
            unsigned{block->version}, CL_INTERFACE_VERSION);
        return kIncompatibleVersion;
    }

    // create begins with destroy, which would otherwise delete whatever the field happened to
    // hold. A client already in the block is not deleted here, so destroy it before setting the
    // block up again.
    block->client = nullptr;
    block->create = create;
    block->destroy = destroy;
    block->close = forward<&CL_Client::close>;
    block->init = init;
    block->open = open;
    block->openData = openData;
    block->play = forward<&CL_Client::play>;
    block->pause = forward<&CL_Client::pause>;
    block->dropMedia = forward<&CL_Client::dropMedia, void>;
    block->idle = idle;
    block->playFrom = forward<&CL_Client::playFrom>;
    block->seek = forward<&CL_Client::seek>;
    block->sendMouseEvent = sendMouseEvent;
    block->sendKeyEvent = sendKeyEvent;
    block->setWindowSize = forward<&CL_Client::setWindowSize>;
    block->setTranslationAndScale = setTranslationAndScale;
    block->setMatrix = setMatrix;
    block->setVolume = forward<&CL_Client::setVolume>;
    // The reserved fields get a function that does nothing, so that a host may call them like the
    // rest.
    block->reserved18 = doNothing;
    block->resetClip = resetClip;
    block->isInitialised = isInitialised;
    block->hasMedia = hasMedia;
    block->getDuration = getDuration;
    block->getNaturalSize = getNaturalSize;
    block->getBytesReceived = getBytesReceived;
    block->isReady = isReady;
    block->isFrozen = isFrozen;
    block->isSecureMode = isSecureMode;
    block->openPacketStream = openPacketStream;
    block->setSoundHandle = forward<&CL_Client::setSoundHandle, void>;
    block->reserved30 = doNothing;
    block->setProperty = setProperty;
    block->reserved32 = doNothing;
    block->getFrameDuration = getFrameDuration;
    block->setClock = forward<&CL_Client::setClock, void>;
    block->flush = flush;
    return kOk;
}
