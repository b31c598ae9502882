// VideoDecoder: FFmpeg 5.1 send/receive decoding on a thread; pictures converted to RGBA
// with swscale (context made from the decoded frame's format), sound resampled to float
// stereo with swresample. Looping seeks to 0 and flushes the decoders.
#include "engine/media/VideoDecoder.h"

#include <chrono>
#include <cstdint>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/core/Log.h"

namespace Eng {

namespace {

// Turns a media file into a bounded queue of timed RGBA pictures and a buffer of stereo samples.
// The constructor starts Run on a worker thread, which opens the file, publishes its status, then
// reads packets until the file ends or the destructor stops it. Callers poll with GetStatus,
// TakeDue and TakeAudio, or block in the Wait methods. Queue, sound and status are shared under
// mMutex, and mCv signals both ways: new frames or state to the caller, freed room to the worker.
// Stop flag and deadline are atomics because FFmpeg's interrupt callback reads them without the
// lock.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The test seam's latch (HoldForTests).
std::mutex gHoldMutex;
std::condition_variable gHoldCv;
// Guarded by gHoldMutex and shared by all decoders in the process.
bool gHeld = false;

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

VideoDecoder::VideoDecoder(std::string path, bool loop, double openTimeoutSeconds, bool withAudio)
    : mPath(std::move(path)), mLoop(loop), mOpenTimeout(openTimeoutSeconds), mWithAudio(withAudio) {
    // Must be set before the thread starts, since Interrupt reads it during opening. A time-out of
    // 5 gives now + 5,000,000,000 ns; time spent held by HoldForTests counts against it.
    mOpenDeadlineNs = NowNs() + static_cast<int64_t>(mOpenTimeout * 1e9);
    mThread = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
    mStop = true;
    mCv.notify_all();
    {
        // Taking the lock after setting mStop closes a gap: a held thread has either not tested
        // its predicate yet and will see mStop, or is already waiting and gets the notification.
        std::lock_guard lock(gHoldMutex);
        gHoldCv.notify_all();
    }
    if (mThread.joinable()) mThread.join();
}

void VideoDecoder::HoldForTests(bool hold) {
    std::lock_guard lock(gHoldMutex);
    gHeld = hold;
    gHoldCv.notify_all();
}

int VideoDecoder::Interrupt(void* self) {
    auto* d = static_cast<VideoDecoder*>(self);
    int64_t deadline = d->mOpenDeadlineNs.load();
    // A nonzero result makes FFmpeg abandon its blocking call. Deadline 0 means no time limit,
    // leaving mStop as the sole reason to interrupt.
    return d->mStop.load() || (deadline != 0 && NowNs() > deadline) ? 1 : 0;
}

// The first error wins; later ones are dropped. It locks mMutex itself, so calling it with that
// mutex held would deadlock.
void VideoDecoder::Fail(std::string why) {
    std::lock_guard lock(mMutex);
    if (mStatus.failed) return;
    mStatus.failed = true;
    mStatus.error = std::move(why);
    mCv.notify_all();
}

VideoDecoder::Status VideoDecoder::GetStatus() {
    std::lock_guard lock(mMutex);
    return mStatus;
}

double VideoDecoder::FirstPts() {
    std::lock_guard lock(mMutex);
    return mFirstPts;
}

// The comparison is strict because a frame exactly at `time` could still be followed by another
// with the same stamp. With frames at 0.00 and 0.04 queued, 0.02 is decided but 0.04 is not until
// a later frame arrives.
bool VideoDecoder::Decided(double time) const {
    if (mStatus.failed || mStatus.ended) return true;
    for (const auto& f : mFrames)
        if (f.pts > time) return true;
    return false;
}

bool VideoDecoder::TakeDue(double time, VideoFrame& out, bool& decided) {
    std::lock_guard lock(mMutex);
    bool got = false;
    // Skips overdue pictures: with 0.00, 0.04 and 0.08 queued and time 0.05, the first two are
    // popped, `out` ends up as 0.04, and 0.08 stays and makes the time decided. `out` is untouched
    // when nothing is due.
    while (!mFrames.empty() && mFrames.front().pts <= time) {
        out = std::move(mFrames.front());
        mFrames.pop_front();
        got = true;
    }
    decided = Decided(time);
    if (got) mCv.notify_all();
    return got;
}

bool VideoDecoder::WaitDecided(double time, double seconds) {
    std::unique_lock lock(mMutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The queue may be full of frames before `time`: the caller takes them (TakeDue) and
    // waits again, so this only waits while the decoder still has room to work.
    return mCv.wait_until(
        lock, until, [&] { return Decided(time) || static_cast<int>(mFrames.size()) >= MAX_QUEUED_FRAMES; });
}

bool VideoDecoder::WaitOpened(double seconds) {
    std::unique_lock lock(mMutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    return mCv.wait_until(lock, until, [&] { return mStatus.prepared || mStatus.failed; });
}

void VideoDecoder::TakeAudio(std::vector<float>& out) {
    std::lock_guard lock(mMutex);
    // Appends, so samples the caller already has in `out` stay in front.
    out.insert(out.end(), mAudio.begin(), mAudio.end());
    mAudio.clear();
}

void VideoDecoder::Run() {
    {  // the test seam: held decoders wait here
        std::unique_lock lock(gHoldMutex);
        gHoldCv.wait(lock, [&] { return !gHeld || mStop; });
    }
    // Only regular files: opening a pipe or a device could block where the interrupt
    // callback cannot reach, and the player must never wait on it.
    std::error_code ec;
    // The error_code overloads report failure as false instead of throwing; an exception leaving
    // the thread function would terminate the process.
    if (!std::filesystem::is_regular_file(mPath, ec)) {
        Fail("video: cannot open " + mPath + ": " +
             (std::filesystem::exists(mPath, ec) ? "not a file" : "no such file"));
        return;
    }
    AVFormatContext* fmt = avformat_alloc_context();
    AVCodecContext* vctx = nullptr;
    AVCodecContext* actx = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Captures by reference, so it frees whatever exists at the time of the call; these FFmpeg
    // functions accept pointers that are still null. Every exit from here on must run it.
    auto cleanup = [&] {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        sws_freeContext(sws);
        swr_free(&swr);
        avcodec_free_context(&vctx);
        avcodec_free_context(&actx);
        avformat_close_input(&fmt);
    };
    // The context is allocated by hand so that the callback is in place before avformat_open_input
    // can block. On failure that call frees the context and nulls `fmt`, which cleanup tolerates.
    fmt->interrupt_callback.callback = &VideoDecoder::Interrupt;
    fmt->interrupt_callback.opaque = this;
    int r = avformat_open_input(&fmt, mPath.c_str(), nullptr, nullptr);
    if (r < 0) {
        Fail("video: cannot open " + mPath + ": " + (mStop ? "stopped" : AvError(r)));
        cleanup();
        return;
    }
    if ((r = avformat_find_stream_info(fmt, nullptr)) < 0) {
        Fail("video: " + mPath + ": no stream information: " + AvError(r));
        cleanup();
        return;
    }
    const AVCodec* vcodec = nullptr;
    int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
    if (vi < 0 || !vcodec) {
        Fail("video: " + mPath + ": no decodable video stream");
        cleanup();
        return;
    }
    AVStream* vs = fmt->streams[vi];
    vctx = avcodec_alloc_context3(vcodec);
    avcodec_parameters_to_context(vctx, vs->codecpar);
    vctx->thread_count = 2;
    // The cap is on area, not on each side: 8192 * 8192 pixels is 256 MiB per RGBA picture, and
    // 16384 x 4096 still passes. The 64-bit product avoids int overflow.
    if ((r = avcodec_open2(vctx, vcodec, nullptr)) < 0 || vctx->width <= 0 || vctx->height <= 0 ||
        int64_t(vctx->width) * vctx->height > int64_t(8192) * 8192) {
        Fail("video: " + mPath + ": cannot decode the picture stream");
        cleanup();
        return;
    }
    int ai = -1;
    AVStream* as = nullptr;
    if (mWithAudio) {
        const AVCodec* acodec = nullptr;
        ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, vi, &acodec, 0);
        if (ai >= 0 && acodec) {
            as = fmt->streams[ai];
            actx = avcodec_alloc_context3(acodec);
            avcodec_parameters_to_context(actx, as->codecpar);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            // The resampler takes its input layout, format and rate from the decoder, so the
            // decoder is opened first. A failure here is not fatal: `actx` goes back to null and
            // `ai` to -1, and the picture plays silently.
            if (avcodec_open2(actx, acodec, nullptr) < 0 ||
                swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, AUDIO_RATE, &actx->ch_layout,
                                    actx->sample_fmt, actx->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                Log::Warn("video: " + mPath + ": sound track cannot be decoded; playing without it");
                avcodec_free_context(&actx);
                swr_free(&swr);
                ai = -1;
            }
        } else {
            ai = -1;
        }
    }
    const double tb = av_q2d(vs->time_base);
    AVRational fr = av_guess_frame_rate(fmt, vs, nullptr);
    const double frameDur = fr.num > 0 && fr.den > 0 ? double(fr.den) / fr.num : 1.0 / 30;
    const double start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time * tb : 0;
    {
        // Size, duration and sound flag are published under one lock with `prepared`, so a
        // snapshot showing `prepared` has them all filled in.
        std::lock_guard lock(mMutex);
        mStatus.prepared = true;
        mStatus.width = vctx->width;
        mStatus.height = vctx->height;
        mStatus.hasAudio = ai >= 0;
        mStatus.duration = vs->duration != AV_NOPTS_VALUE    ? vs->duration * tb
                           : fmt->duration != AV_NOPTS_VALUE ? double(fmt->duration) / AV_TIME_BASE
                                                             : 0;
        mCv.notify_all();
    }
    mOpenDeadlineNs = 0;  // opened: from here on only Stop interrupts

    const int w = vctx->width, h = vctx->height;
    // Starting lastPts at -frameDur gives a first frame without a time stamp the time 0.
    double passOffset = 0, passEnd = 0, lastPts = -frameDur;
    int pass = 0, framesThisPass = 0, framesTotal = 0;
    std::vector<float> sound;

    auto emitVideo = [&]() {
        int64_t ts = frame->best_effort_timestamp;
        // Time within the pass, with the stream's start removed. With time base 1/1000, start 0.5
        // s and ts 540, t is 0.04; in a second pass with offset 2.0 the pts becomes 2.04.
        double t = ts != AV_NOPTS_VALUE ? ts * tb - start : lastPts + frameDur - passOffset;
        double pts = t + passOffset;
        lastPts = pts;
        if (pts + frameDur > passEnd) passEnd = pts + frameDur;
        // Reuses the scaler until the frame's size or format changes. Output stays w x h, matching
        // the published size the player's texture was made with.
        sws =
            sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return;
        VideoFrame out;
        out.pts = pts;
        out.pass = pass;
        out.rgba.resize(size_t(w) * h * 4);
        uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        ++framesThisPass;
        ++framesTotal;
        // Locked only after the conversion, so the main thread is not held up by scaling. There is
        // no wait for room here: one packet or a drain may push the queue past MAX_QUEUED_FRAMES.
        std::unique_lock lock(mMutex);
        if (!mHaveFirst) mFirstPts = pts, mHaveFirst = true;
        mFrames.push_back(std::move(out));
        mCv.notify_all();
    };
    auto emitAudio = [&]() {
        // This is an upper bound, so the buffer is sized by it but only the `got` samples per
        // channel actually written are appended, two floats each.
        int outSamples = swr_get_out_samples(swr, frame->nb_samples);
        if (outSamples <= 0) return;
        sound.resize(size_t(outSamples) * 2);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(sound.data())};
        int got = swr_convert(swr, dst, outSamples, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
        if (got <= 0) return;
        std::lock_guard lock(mMutex);
        mAudio.insert(mAudio.end(), sound.begin(), sound.begin() + got * 2);
    };
    auto receive = [&](AVCodecContext* ctx, bool video) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            video ? emitVideo() : emitAudio();
            av_frame_unref(frame);
        }
    };

    while (!mStop) {
        {
            std::unique_lock lock(mMutex);
            // Backpressure: reading pauses while the queue is full, until TakeDue frees room.
            mCv.wait(lock, [&] { return mStop || static_cast<int>(mFrames.size()) < MAX_QUEUED_FRAMES; });
        }
        if (mStop) break;
        r = av_read_frame(fmt, pkt);
        if (r == AVERROR(EAGAIN)) continue;
        if (r < 0) {  // end of file (or an unreadable tail): drain, then loop or end
            // A null packet starts draining, which releases the frames the decoder was still
            // holding back.
            avcodec_send_packet(vctx, nullptr);
            receive(vctx, true);
            if (actx) {
                avcodec_send_packet(actx, nullptr);
                receive(actx, false);
            }
            // Requiring a picture from this pass keeps a file that yields none from looping
            // forever.
            if (mLoop && framesThisPass > 0 && !mStop) {
                av_seek_frame(fmt, vi, vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0,
                              AVSEEK_FLAG_BACKWARD);
                // A drained decoder accepts no more packets until it is flushed.
                avcodec_flush_buffers(vctx);
                if (actx) avcodec_flush_buffers(actx);
                // The next pass begins where the last picture ends: 50 frames at 25 per second
                // give passEnd 2.0, so the clock continues at 2.0 without a gap.
                passOffset = passEnd;
                ++pass;
                framesThisPass = 0;
                continue;
            }
            if (framesTotal == 0) {
                Fail("video: " + mPath + ": no picture could be decoded");
            } else {
                // Set after the drained frames are queued, because `ended` tells Decided that
                // nothing more will come. The duration measured from the frames replaces the
                // container's figure.
                std::lock_guard lock(mMutex);
                mStatus.ended = true;
                mStatus.duration = passEnd - passOffset;
                mCv.notify_all();
            }
            break;
        }
        if (pkt->stream_index == vi) {
            // Emptying the decoder after each packet leaves it ready to accept the next one.
            if (avcodec_send_packet(vctx, pkt) == 0) receive(vctx, true);
        } else if (actx && pkt->stream_index == ai) {
            if (avcodec_send_packet(actx, pkt) == 0) receive(actx, false);
        }
        av_packet_unref(pkt);
    }
    cleanup();
}

}  // namespace Eng
