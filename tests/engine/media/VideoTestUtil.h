// Writes small test videos with FFmpeg's own encoders: grey frames whose level encodes
// the frame index, optionally with a sine sound track.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace MediaTest {

// Luma of frame i; decoded pictures are compared against it.
inline int FrameLuma(int i) {
    // Levels are 8 apart, so frames stay distinguishable after lossy coding. Frame 0 is 24 and
    // frame 23 is 208; frame 26 gives 232, the last level inside the limited range that ends at
    // 235.
    return 24 + 8 * i;
}

// Frame index nearest to a decoded red value (limited-range luma back to full range).
inline int FrameIndexFromRed(int red) {
    // For frame 11 the luma is 112, which decodes to a red of about 112; that maps back to y =
    // 112.2, and (112.2 - 24) / 8 = 11.02 rounds to 11.
    double y = red * 219.0 / 255.0 + 16;
    return static_cast<int>(std::lround((y - 24) / 8));
}

// Encodes `frames` frames at `fps` into `path` (MP4); empty on success, else the reason.
inline std::string WriteTestVideo(const std::string& path, int frames, int fps, bool withAudio, int w = 64,
                                  int h = 48) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.c_str()) < 0) return "no mp4 muxer";
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!vc) vc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!vc) return "no video encoder";
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    AVCodecContext* v = avcodec_alloc_context3(vc);
    v->width = w;
    v->height = h;
    v->time_base = AVRational{1, fps};
    v->framerate = AVRational{fps, 1};
    v->pix_fmt = vc->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    v->gop_size = 6;
    // Without B-frames, packets leave the encoder in display order.
    v->max_b_frames = 0;
    v->flags |= AV_CODEC_FLAG_QSCALE;
    // The quality is given in lambda units, hence the factor on quantiser 2; a low quantiser keeps
    // the greys close to the levels written.
    v->global_quality = FF_QP2LAMBDA * 2;
    // MP4 keeps the codec setup in its header rather than in the packets, so the flag has to be
    // set before the encoder is opened.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(v, vc, nullptr) < 0) return "cannot open video encoder";
    avcodec_parameters_from_context(vs->codecpar, v);
    vs->time_base = v->time_base;

    AVCodecContext* a = nullptr;
    AVStream* as = nullptr;
    if (withAudio) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!ac) return "no aac encoder";
        as = avformat_new_stream(fmt, nullptr);
        a = avcodec_alloc_context3(ac);
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = 48000;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&a->ch_layout, &mono);
        a->bit_rate = 64000;
        a->time_base = AVRational{1, 48000};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(a, ac, nullptr) < 0) return "cannot open aac encoder";
        avcodec_parameters_from_context(as->codecpar, a);
        as->time_base = a->time_base;
    }
    if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot write file";
    if (avformat_write_header(fmt, nullptr) < 0) return "cannot write header";
    AVPacket* pkt = av_packet_alloc();
    // Writes out whatever packets the encoder has ready. The loop ends both when the encoder wants
    // more input and when it is fully flushed.
    auto drain = [&](AVCodecContext* c, AVStream* s) {
        while (avcodec_receive_packet(c, pkt) == 0) {
            // Writing the header may change a stream's time base, so timestamps are converted from
            // the encoder's units to those the stream ended up with.
            av_packet_rescale_ts(pkt, c->time_base, s->time_base);
            pkt->stream_index = s->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    };
    AVFrame* f = av_frame_alloc();
    f->format = v->pix_fmt;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    // Counts the samples sent so far, which keeps sound level with the pictures. At 24 fps a
    // picture spans 2000 samples; with blocks of 1024, picture 0 sends two and reaches 2048, and
    // picture 1 continues from there up to 4096.
    int64_t samplePts = 0;
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own copy before it is overwritten.
        av_frame_make_writable(f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(FrameLuma(i));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                // Chroma planes have half the size in each direction, and 128 is neutral, so the
                // picture stays grey.
                f->data[1][y * f->linesize[1] + x] = 128;
                f->data[2][y * f->linesize[2] + x] = 128;
            }
        f->pts = i;
        avcodec_send_frame(v, f);
        drain(v, vs);
        // Sound for this picture's span.
        while (a && samplePts < int64_t(i + 1) * 48000 / fps) {
            AVFrame* af = av_frame_alloc();
            af->format = AV_SAMPLE_FMT_FLTP;
            af->nb_samples = a->frame_size;
            av_channel_layout_copy(&af->ch_layout, &a->ch_layout);
            af->sample_rate = 48000;
            av_frame_get_buffer(af, 0);
            auto* d = reinterpret_cast<float*>(af->data[0]);
            for (int k = 0; k < af->nb_samples; ++k)
                d[k] = 0.5f * std::sin(2 * M_PI * 440 * double(samplePts + k) / 48000);
            // The sine's phase above comes from the same running count, so the tone continues
            // smoothly from block to block.
            af->pts = samplePts;
            samplePts += af->nb_samples;
            avcodec_send_frame(a, af);
            av_frame_free(&af);
            drain(a, as);
        }
    }
    // A null frame tells the encoder that input has ended, so that it releases the packets it
    // still holds.
    avcodec_send_frame(v, nullptr);
    drain(v, vs);
    if (a) {
        avcodec_send_frame(a, nullptr);
        drain(a, as);
    }
    // The trailer writes the MP4 index, so it must follow the last packet and come before the file
    // is closed.
    av_write_trailer(fmt);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return {};
}

}  // namespace MediaTest
