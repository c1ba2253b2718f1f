/* Loopback RTSP server for interoperability checks.
 *
 *   rtsp_server PORT FILE.mp4 [EXTRA_SDP_FILE]
 *
 * Serves FILE.mp4 (MPEG-4 video as MP4V-ES, then AAC as MPEG4-GENERIC) over UDP,
 * interleaved TCP and the HTTP tunnel, all on one port. PORT 0 takes a free port.
 * The URL is printed on standard output once the server listens.
 *
 * EXTRA_SDP_FILE holds "a=name:value" lines to add to the description. They go to
 * the session level until a line starting with "m=" moves on to the next medium:
 *
 *   a=isma-compliance:1,1.0,1
 *   a=range:npt=0-4
 *   a=mpeg4-iod:"data:application/mpeg4-iod;base64,..."
 *   m=video
 *   a=mpeg4-esid:201
 *   m=audio
 *   a=mpeg4-esid:101
 *
 * Environment:
 *   RTSP_VIDEO_PAY, RTSP_AUDIO_PAY  payloader and its properties, in launch syntax
 *   RTSP_TIMEOUT                    session time-out in seconds (default 60), kept to the second
 *   RTSP_MULTICAST                  group address: serve multicast only, from port 5000;
 *                                   use it in a network namespace that has only "lo"
 */
#include <gst/rtsp-server/rtsp-server.h>
#include <linux/filter.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>

static gchar** extra_lines;
static GstSDPMessage* (*default_create_sdp)(GstRTSPClient*, GstRTSPMedia*);

static const char* env_or(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value ? value : fallback;
}

static GstSDPMedia* medium_at(GstSDPMessage* sdp, guint index)
{
    return (GstSDPMedia*)gst_sdp_message_get_media(sdp, index);
}

static void add_extra_lines(GstSDPMessage* sdp)
{
    guint section = 0;
    for (gchar** line = extra_lines; line && *line; line++) {
        if (g_str_has_prefix(*line, "m=") && ++section > gst_sdp_message_medias_len(sdp))
            return;
        if (!g_str_has_prefix(*line, "a="))
            continue;
        gchar** pair = g_strsplit(*line + 2, ":", 2);
        if (pair[0] && section == 0)
            gst_sdp_message_add_attribute(sdp, pair[0], pair[1]);
        else if (pair[0])
            gst_sdp_media_add_attribute(medium_at(sdp, section - 1), pair[0], pair[1]);
        g_strfreev(pair);
    }
}

/* Also makes the socket deaf: on "lo" the server would hear its own reports, take
 * them for an SSRC collision and change its SSRC in mid-stream. */
static void share_port(GSocket* socket)
{
    struct sock_filter drop_all = BPF_STMT(BPF_RET | BPF_K, 0);
    struct sock_fprog filter = {1, &drop_all};
    setsockopt(g_socket_get_fd(socket), SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
    g_socket_set_option(socket, SOL_SOCKET, SO_REUSEADDR, 1, NULL);
    g_object_unref(socket);
}

/* The library writes port 0 on every "m=" line and binds a group's ports, without
 * address reuse, only at SETUP. A client on this machine that joins from the
 * description needs the ports named there, and bound and shareable beforehand. */
static void announce_multicast_ports(GstSDPMessage* sdp, GstRTSPMedia* media)
{
    const GSocketFamily family = G_SOCKET_FAMILY_IPV4;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); i++) {
        GstRTSPStream* stream = gst_rtsp_media_get_stream(media, i);
        GstRTSPTransport transport = {.lower_transport = GST_RTSP_LOWER_TRANS_UDP_MCAST};
        if (!gst_rtsp_stream_allocate_udp_sockets(stream, family, &transport, FALSE))
            continue;
        share_port(gst_rtsp_stream_get_rtp_multicast_socket(stream, family));
        share_port(gst_rtsp_stream_get_rtcp_multicast_socket(stream, family));
        GstRTSPAddress* group = gst_rtsp_stream_get_multicast_address(stream, family);
        gst_sdp_media_set_port_info(medium_at(sdp, i), group->port, 1);
        gst_rtsp_address_free(group);
    }
}

static GstSDPMessage* create_sdp(GstRTSPClient* client, GstRTSPMedia* media)
{
    GstSDPMessage* sdp = default_create_sdp(client, media);
    if (!sdp)
        return NULL;
    add_extra_lines(sdp);
    if (getenv("RTSP_MULTICAST"))
        announce_multicast_ports(sdp, media);
    return sdp;
}

static void on_new_session(GstRTSPClient* client G_GNUC_UNUSED, GstRTSPSession* session,
                           gpointer data G_GNUC_UNUSED)
{
    gst_rtsp_session_set_timeout(session, atoi(env_or("RTSP_TIMEOUT", "60")));
    /* The library allows some seconds more than it says; a test of the time-out waits for the one said. */
    if (getenv("RTSP_TIMEOUT") && g_object_class_find_property(G_OBJECT_GET_CLASS(session), "extra-timeout"))
        g_object_set(session, "extra-timeout", 0u, NULL);
}

static void on_client(GstRTSPServer* server G_GNUC_UNUSED, GstRTSPClient* client, gpointer data G_GNUC_UNUSED)
{
    g_signal_connect(client, "new-session", G_CALLBACK(on_new_session), NULL);
}

static gboolean expire_sessions(gpointer pool)
{
    gst_rtsp_session_pool_cleanup(pool);
    return G_SOURCE_CONTINUE;
}

/* Without a limit: a full queue would starve the other stream, which then could not finish a pause. */
#define QUEUE "queue max-size-time=0 max-size-buffers=0 max-size-bytes=0"

static GstRTSPMediaFactory* make_factory(const char* path)
{
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gchar* launch =
        g_strdup_printf("( filesrc location=\"%s\" ! qtdemux name=d "
                        "d.video_0 ! " QUEUE " ! %s name=pay0 pt=96 "
                        "d.audio_0 ! " QUEUE " ! %s name=pay1 pt=97 )",
                        path, env_or("RTSP_VIDEO_PAY", "rtpmp4vpay"), env_or("RTSP_AUDIO_PAY", "rtpmp4gpay"));
    gst_rtsp_media_factory_set_launch(factory, launch);
    g_free(launch);

    /* Without a unicast range the library binds its UDP sockets to every interface. */
    GstRTSPAddressPool* pool = gst_rtsp_address_pool_new();
    gst_rtsp_address_pool_add_range(pool, "127.0.0.1", "127.0.0.1", 20000, 29999, 0);
    const char* group = getenv("RTSP_MULTICAST");
    if (group) {
        gst_rtsp_address_pool_add_range(pool, group, group, 5000, 5099, 1);
        gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP_MCAST);
    }
    gst_rtsp_media_factory_set_address_pool(factory, pool);
    g_object_unref(pool);
    return factory;
}

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s PORT FILE.mp4 [EXTRA_SDP_FILE]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        gchar* text;
        if (!g_file_get_contents(argv[3], &text, NULL, NULL)) {
            fprintf(stderr, "cannot read %s\n", argv[3]);
            return 1;
        }
        extra_lines = g_strsplit_set(text, "\r\n", -1);
        g_free(text);
    }

    GstRTSPClientClass* client_class = g_type_class_ref(GST_TYPE_RTSP_CLIENT);
    default_create_sdp = client_class->create_sdp;
    client_class->create_sdp = create_sdp;

    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, argv[1]);
    gst_rtsp_mount_points_add_factory(gst_rtsp_server_get_mount_points(server), "/test",
                                      make_factory(argv[2]));
    g_signal_connect(server, "client-connected", G_CALLBACK(on_client), NULL);
    g_timeout_add_seconds(1, expire_sessions, gst_rtsp_server_get_session_pool(server));
    if (!gst_rtsp_server_attach(server, NULL)) {
        fprintf(stderr, "cannot listen on port %s\n", argv[1]);
        return 1;
    }
    printf("rtsp://127.0.0.1:%d/test\n", gst_rtsp_server_get_bound_port(server));
    fflush(stdout);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
