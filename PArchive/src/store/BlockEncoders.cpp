#include "store/BlockEncoders.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMostWorkers = 16;

}  // namespace

BlockEncoders::BlockEncoders(int workers)
    : BlockWorkers(workers, [] {
          // Each worker encodes with a clone of its own of the job's
          // transform, made again whenever the job's transform changes.
          return Work([source = std::shared_ptr<const DataTransform>(),
                       own = std::shared_ptr<DataTransform>()](BlockWorkers::Job& taken) mutable {
              Job& job = static_cast<Job&>(taken);
              try {
                  if (job.transform != source) {
                      own = job.transform->Clone();
                      source = job.transform;
                  }
                  const std::span<uint8_t> payload{job.payload.get(), StoreFormat::kBlockSize};
                  if (job.finalBytes > 0) {
                      const std::span<const uint8_t> known = job.block.Used().first(job.finalBytes);
                      if (job.begun)
                          own->ContinueEncode(known, *job.begun);
                      else
                          job.begun = own->BeginEncode(payload, known);
                      return;
                  }
                  const std::span<const uint8_t> source = job.block.Used();
                  job.payloadLength =
                      job.begun ? own->EncodeRest(payload, source, *job.begun) : own->Encode(payload, source);
              } catch (...) {
                  // A beginning that failed leaves the whole block to the
                  // encoding of the rest, which meets the failure again.
                  if (job.finalBytes > 0) {
                      job.begun.reset();
                      return;
                  }
                  job.failure = std::current_exception();
              }
              job.begun.reset();
              // Encoded or failed, the block's data is never needed again;
              // its buffer is kept for the next block the job takes.
              job.block.Clear();
          });
      }) {}

void BlockEncoders::Submit(Job& job) {
    job.failure = nullptr;
    job.finalBytes = 0;
    BlockWorkers::Submit(job);
}

void BlockEncoders::SubmitBeginning(Job& job, uint32_t finalBytes) {
    job.failure = nullptr;
    job.finalBytes = finalBytes;
    BlockWorkers::Submit(job);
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
