#include "store/BlockEncoders.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMostWorkers = 16;
// How much lower than the job's other threads the packing workers run.
constexpr int kPackingNiceness = 4;

}  // namespace

BlockEncoders::BlockEncoders(int workers)
    : Core::WorkerThreads(workers, [] {
          // Packing yields to the thread that reads the files and the one
          // that places their chunks: on a stretch of large files the
          // workers take every core, and those two, which feed them, would
          // wait for one. The blocks queued keep the workers busy meanwhile.
          ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kPackingNiceness);
          // Each worker encodes with a clone of its own of the job's
          // transform, made again whenever the job's transform changes.
          return Work([source = std::shared_ptr<const DataTransform>(),
                       own = std::shared_ptr<DataTransform>()](Core::WorkerThreads::Job& taken) mutable {
              Job& job = static_cast<Job&>(taken);
              try {
                  if (job.transform != source) {
                      own = job.transform->Clone();
                      source = job.transform;
                  }
                  const std::span<uint8_t> payload{job.payload.get(), StoreFormat::kBlockSize};
                  if (job.step == Job::Step::Ahead) {
                      own->PackAhead(payload, job.block.Used(), job.holes, job.ahead);
                      return;
                  }
                  job.payloadLength = job.step == Job::Step::Finish
                                          ? own->EncodePackedAhead(payload, job.block.Used(), job.ahead)
                                          : own->Encode(payload, job.block.Used());
              } catch (...) {
                  // A block not packed ahead is packed whole at its finish.
                  if (job.step == Job::Step::Ahead) return;
                  job.failure = std::current_exception();
              }
              // Encoded or failed, the block's data is never needed again;
              // its buffer is kept for the next block the job takes.
              job.block.Clear();
          });
      }) {}

void BlockEncoders::Submit(Job& job, Job::Step step) {
    job.failure = nullptr;
    job.step = step;
    // Whatever is packed ahead is packed anew.
    if (step == Job::Step::Ahead) job.ahead.Drop();
    if (step == Job::Step::Finish)
        Core::WorkerThreads::SubmitFirst(job);
    else
        Core::WorkerThreads::Submit(job);
}

int ArchiveWorkerCount() {
    if (const char* text = std::getenv("CAIRNSTOW_ARCHIVE_WORKERS")) {
        char* end = nullptr;
        const long asked = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && asked >= 1) return int(std::min<long>(asked, kMostWorkers));
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return std::clamp(CPU_COUNT(&allowed), 1, kMostWorkers);
}
