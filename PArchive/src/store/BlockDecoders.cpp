#include "store/BlockDecoders.h"

BlockDecoders::BlockDecoders(int workers)
    : Core::WorkerThreads(workers, [] {
          return Work([](Core::WorkerThreads::Job& taken) {
              Job& job = static_cast<Job&>(taken);
              int length = 0;
              try {
                  length = job.transform->Decode(job.block.DecodeTarget(), {job.payload.get(), job.payloadLength});
              } catch (...) {
                  // The reader reads a block that failed again the ordinary
                  // way, and that read reports the failure.
                  length = 0;
              }
              if (length > 0) {
                  job.block.Decoded(uint32_t(length));
              } else {
                  // The decoder may have left anything in the buffer.
                  job.block.Decoded(uint32_t(StoreFormat::kBlockSize));
                  job.block.Clear();
              }
              job.decoded = length > 0;
          });
      }) {}

void BlockDecoders::Submit(Job& job) {
    job.decoded = false;
    job.scannedTo = 0;
    job.scanned = false;
    job.targets.clear();
    Core::WorkerThreads::Submit(job);
}
