#pragma once

// The monitor page's spectra: the job of one row's spectrum and the thread
// that transforms the jobs (the page's refresh and its destructor use them).

#include <QVector>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <qcustomplot.h>

#include "monitor/monitor.h"
#include "monitor/column_graph.h"
#include "monitor/fft.h"

namespace monitor_shared {

// Appends the points of samples [begin, end) that draw the same pixels as all
// of them: per pixel column the first, the lowest, the highest and the last,
// in their order. `column_of(p)` is a point's pixel column, ascending with
// the key. A window of an hour holds millions of samples, a plot a few
// thousand columns.
template <class Get, class Column>
void reduce_per_column(int begin, int end, Get&& get, Column&& column_of, QVector<QCPGraphData>& out)
{
    int i = begin;
    while (i < end) {
        QCPGraphData const first = get(i);
        long long const column = column_of(first.key);
        int low = i;
        int high = i;
        int last = i;
        double low_value = first.value;
        double high_value = first.value;
        int j = i + 1;
        for (; j < end; ++j) {
            QCPGraphData const p = get(j);
            if (column_of(p.key) != column)
                break;
            if (p.value < low_value)
                low_value = p.value, low = j;
            if (p.value > high_value)
                high_value = p.value, high = j;
            last = j;
        }
        int picks[4] = {i, std::min(low, high), std::max(low, high), last};
        int previous = -1;
        for (int k : picks) {
            if (k != previous)
                out.append(get(k));
            previous = k;
        }
        i = j;
    }
}

} // namespace monitor_shared

// One row's spectrum in the making: the refresh copies its samples out of
// the buffer (a share per refresh), the worker transforms them.
struct Monitor::spectrum_job_t
{
    quint64 generation = 0; // the table's row layout it belongs to
    int row = 0;
    QString device;
    int quantity = 0;
    float scale = 1.0f;
    int n = 0;
    double duration = 0.0;
    qint64 next_time = 0; // time of the next sample to copy
    std::vector<float> values;
    // The frequency plot's visible keys and width when the job was made:
    // the result is reduced to its pixel columns there, and coarser beside.
    double x_lower = 0.0;
    double x_upper = 1.0;
    int columns = 1;
    QVector<QCPGraphData> points;
    // The frequency plot's frame when the job was made, and the result's
    // pixel rows there: a round of spectra is mapped and filled here, and
    // the GUI thread only hands the rows to the canvas while the plot still
    // shows that frame.
    ColumnGraph::frame_t frame;
    ColumnGraph::rows_t rows;
    bool has_rows = false;
    bool reduced = false; // the result holds each pixel column's extremes, not every bin
};

// A thread of its own for the transforms: a spectrum of a wide window can
// take longer than many refreshes. Jobs come in and go out through queues.
struct Monitor::spectrum_worker_t
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<spectrum_job_t>> queued;
    std::deque<std::unique_ptr<spectrum_job_t>> done;
    int working = 0;
    bool stop = false;
    kiss_fft_cpx* in = nullptr; // the page's spectrum blocks, used only here
    kiss_fft_cpx* out = nullptr;
    std::thread thread;

    spectrum_worker_t(kiss_fft_cpx* in, kiss_fft_cpx* out)
        : in(in)
        , out(out)
        , thread([this] { run(); })
    {
    }
    ~spectrum_worker_t()
    {
        {
            std::lock_guard<std::mutex> locker(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    int in_flight()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return int(queued.size() + done.size()) + working;
    }
    int waiting()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return int(queued.size()) + working;
    }
    void put(std::unique_ptr<spectrum_job_t> job)
    {
        {
            std::lock_guard<std::mutex> locker(mutex);
            queued.push_back(std::move(job));
        }
        wake.notify_one();
    }
    std::deque<std::unique_ptr<spectrum_job_t>> take_done()
    {
        std::lock_guard<std::mutex> locker(mutex);
        std::deque<std::unique_ptr<spectrum_job_t>> out_jobs;
        out_jobs.swap(done);
        return out_jobs;
    }
    void run()
    {
        for (;;) {
            std::unique_ptr<spectrum_job_t> job;
            {
                std::unique_lock<std::mutex> locker(mutex);
                wake.wait(locker, [this] { return stop || !queued.empty(); });
                if (stop)
                    return;
                job = std::move(queued.front());
                queued.pop_front();
                ++working;
            }
            compute(*job);
            // A spectrum reduced to its columns' extremes is thinned again by
            // the plot before it fills it, in its own way: such a one is left
            // to the plot, so that every spectrum shows the pixels it did.
            job->has_rows = !job->reduced && ColumnGraph::rasterize(job->frame, job->points, job->rows);
            {
                std::lock_guard<std::mutex> locker(mutex);
                --working;
                done.push_back(std::move(job));
            }
        }
    }
    void compute(spectrum_job_t& job)
    {
        int const n = job.n;
        double mean = 0.0;
        for (int k = 0; k < n; ++k)
            mean += double(job.values[size_t(k)]) / double(n);
        // The block goes into the transform divided by its largest magnitude
        // and the amplitudes are multiplied back in double: a float block
        // holding one value near the float's limit would otherwise overflow
        // in the transform's sums and in the squares of its magnitudes,
        // and leave no bin finite.
        double largest = 0.0;
        for (int k = 0; k < n; ++k)
            largest = std::max(largest, std::abs(double(job.values[size_t(k)]) - mean));
        double const unit = largest > 0.0 && std::isfinite(largest) ? largest : 1.0;
        for (int k = 0; k < n; ++k) {
            in[k].r = float((double(job.values[size_t(k)]) - mean) / unit);
            in[k].i = 0.0f;
        }
        job.values = std::vector<float>(); // the input is done with
        if (!fft::forward(in, out, n))
            return;
        int const bins = n / 2;
        if (bins <= 4 * job.columns) {
            job.points.reserve(bins);
            fft::amplitudes(out, n, job.duration, job.scale, unit,
                            [&job](double x, double a) { job.points.append(QCPGraphData(x, a)); });
            return;
        }
        std::vector<QCPGraphData> all;
        all.reserve(size_t(bins));
        fft::amplitudes(out, n, job.duration, job.scale, unit, [&all](double x, double a) { all.emplace_back(x, a); });
        // Pixel columns over the visible keys; beside them, as many columns
        // again over the whole spectrum, so that a rescale finds every peak.
        double const lower = job.x_lower;
        double const width = std::max(job.x_upper - job.x_lower, 1e-12);
        double const top = all.back().key;
        double const coarse = std::max(top, 1e-12) / job.columns;
        auto column_of = [&](double x) -> long long {
            if (x < lower)
                return -1 - (long long)(std::floor((lower - x) / coarse));
            if (x > lower + width)
                return (long long)(job.columns) + 1 + (long long)(std::floor((x - lower - width) / coarse));
            return (long long)(std::floor((x - lower) / width * job.columns));
        };
        job.reduced = true;
        job.points.reserve(8 * job.columns + 16);
        monitor_shared::reduce_per_column(
            0, bins, [&all](int i) { return all[size_t(i)]; }, column_of, job.points);
    }
};
