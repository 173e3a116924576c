// The PPM model of variant G (PPMII: information inheritance, binary contexts,
// secondary escape estimation), shared by the slice encoder and decoder. Both
// drive the same model updates, so they stay in step symbol by symbol.
#pragma once

#include "codec/PpmRangeCoder.h"
#include "codec/PpmSubAllocator.h"

#include <cstdint>

namespace ppm {

#pragma pack(push, 1)
// A symbol of a context with its frequency and the context that follows it.
struct State {
    uint8_t symbol;
    uint8_t freq;
    uint32_t successor;
};
// One 12-byte unit. A context with one symbol keeps its state in place of
// summFreq and states. flags 1 marks a context that is only a placeholder for
// one still to be built.
struct Context {
    uint8_t lastStateIndex;  // number of symbols - 1
    uint8_t flags;
    uint16_t summFreq;
    uint32_t states;
    uint32_t suffix;
};
#pragma pack(pop)
static_assert(sizeof(State) == 6 && sizeof(Context) == 12);

// A secondary escape estimation context.
struct See2 {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
};

// The model over one block of model memory. Coding failures (impossible states
// reached with damaged data, full output) raise PpmCodingFailure.
class ModelG {
public:
    static constexpr int kEndMark = -1;

    ModelG(PpmSubAllocator& memory, int maxOrder);

    // Codes symbol (0..255), or the end mark; false once the end mark has
    // escaped the order-0 context, after which the model is spent.
    bool EncodeSymbol(RangeEncoder& coder, int symbol);

    // The next symbol, or kEndMark when an escape left the order-0 context.
    int DecodeSymbol(RangeDecoder& coder);

private:
    Context* ContextAt(uint32_t offset) { return memory_.At<Context>(offset); }
    State* StatesOf(Context* c) { return memory_.At<State>(c->states); }
    Context* Suffix(Context* c) { return memory_.At<Context>(c->suffix); }
    Context* Successor(const State* s) { return memory_.At<Context>(s->successor); }
    static State* OneState(Context* c) { return reinterpret_cast<State*>(reinterpret_cast<uint8_t*>(c) + 2); }
    static int NumberOfStates(const Context* c) { return c->flags ? 0 : c->lastStateIndex + 1; }
    State* FindSymbol(Context* c, uint8_t symbol);

    Context* NewContext();
    Context* NewChild(Context* suffix, State* suffixState, const State* first);
    void RestartModel();
    void ClearMask();

    uint16_t& BinSummFor(Context* c);
    void BinHit(State* rs, uint16_t& bs);
    void BinMiss(State* rs, uint16_t& bs);
    void FirstHit(Context* c, State* first, uint32_t scale);
    void Update1(Context* c, State* s);
    void Update2(Context* c, State* s);
    void Symbol1Escape(Context* c);
    See2* SelectSee(Context* c, uint32_t& scale);
    int CollectUnmasked(Context* c, State** list, uint32_t& total);
    void Symbol2Escape(Context* c, See2* see, uint32_t scale, State** list, int n);

    void EncodeBinSymbol(RangeEncoder& coder, int symbol);
    void EncodeSymbol1(RangeEncoder& coder, int symbol);
    void EncodeSymbol2(RangeEncoder& coder, int symbol);
    void DecodeBinSymbol(RangeDecoder& coder);
    void DecodeSymbol1(RangeDecoder& coder);
    void DecodeSymbol2(RangeDecoder& coder);
    // Drops out of contexts whose symbols are all masked; false past order 0.
    bool EscapeToSuffix();
    void AfterSymbol();

    void Rescale(Context* c);
    void UpdateModel();
    bool MakeRoot(int skip, State* state);

    PpmSubAllocator& memory_;
    int maxOrder_;
    Context* minContext_ = nullptr;
    Context* medContext_ = nullptr;
    Context* maxContext_ = nullptr;
    State* foundState_ = nullptr;
    int orderFall_ = 0;
    int initEsc_ = 0;
    uint8_t charMask_[256] = {};
    uint8_t lastMaskIndex_ = 0;
    uint8_t escCount_ = 1;
    uint8_t prevSuccess_ = 0;
    See2 see2_[43][8] = {};
    See2 dummySee2_ = {};
    uint8_t ns2bsIndx_[256] = {};
    uint8_t ns2Indx_[256] = {};
    uint16_t binSumm_[128][16] = {};
};

}  // namespace ppm
