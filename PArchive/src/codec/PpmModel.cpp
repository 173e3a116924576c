/*
 * Predicts each symbol from the contexts formed by the symbols before it, and codes it as a hit or
 * as an escape to a shorter context. EncodeSymbol and DecodeSymbol start at minContext_ with a
 * binary or a multi-symbol step and, while foundState_ stays null, follow the suffix links with
 * the symbols already ruled out masked. AfterSymbol then moves straight to the successor context,
 * or has UpdateModel add the symbol where it was missed and MakeRoot build pending contexts. Both
 * directions must change the model in the same order, because the decoder derives its intervals
 * from its own copy of it.
 */
#include "codec/PpmModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ppm {

namespace {

constexpr int kIntBits = 7;
constexpr int kPeriodBits = 7;
constexpr int kTotBits = kIntBits + kPeriodBits;
constexpr uint32_t kInterval = 1u << kIntBits;
constexpr uint32_t kBinScale = 1u << kTotBits;
constexpr int kMaxFreq = 124;
constexpr int kBinFreqLimit = 128;
constexpr int kMaxChain = 256;

// Escape estimates for an exponential symbol distribution, by binary SEE value.
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
// Starting escape weights, one for each column of binSumm_. RestartModel divides them by the row
// number plus 2, so states with a higher frequency start with a smaller escape share.
constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545, 0x63D1, 0x5D9D,
                                      0x64A1, 0x5ABC, 0x6632, 0x6051, 0x68F6, 0x549B, 0x6BCA, 0x3AB0};

// A hit adds 128 less this mean and a miss subtracts it, which keeps a binary estimate within 95
// to 16,352 of 16,384, so neither the symbol nor the escape gets an empty interval. At 8,192 the
// mean is 64: a hit leads to 8,256, a miss to 8,128.
inline uint32_t BinMean(uint32_t summ) { return (summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

// Takes the mean out of the sum while reading it. Symbol2Escape later adds the whole scale back,
// so escapes raise the estimate and hits let it decay. The result is at least 1, so the escape
// interval is not empty.
inline uint32_t SeeMean(See2& see) {
    const uint32_t mean = see.summ >> see.shift;
    see.summ = uint16_t(see.summ - mean);
    const uint32_t masked = mean & 0x3FF;
    return masked == 0 ? 1 : masked;
}

// Slows adaptation as hits accumulate: doubling the sum along with the shift keeps the mean but
// makes later steps smaller. From the starting shift 3 and count 3, the third hit sets shift 4 and
// count 24; at shift 7 nothing changes any more.
inline void SeeUpdate(See2& see) {
    if (see.shift >= kPeriodBits) return;
    if (--see.count == 0) {
        see.summ = uint16_t(see.summ * 2);
        see.count = uint8_t(3 << see.shift);
        ++see.shift;
    }
}

inline void Require(bool condition) {
    if (!condition) throw PpmCodingFailure{};
}

}  // namespace

ModelG::ModelG(PpmSubAllocator& memory, int maxOrder) : memory_(memory), maxOrder_(maxOrder) {
    // Even values leave the low bit of the binSumm_ column to prevSuccess_.
    for (int i = 0; i < 6; ++i) ns2bsIndx_[i] = uint8_t(2 * i);
    for (int i = 6; i < 50; ++i) ns2bsIndx_[i] = 12;
    for (int i = 50; i < 256; ++i) ns2bsIndx_[i] = 14;
    // Rows of see2_, coarser as the number of unmasked symbols grows: index 5 gives row 4, index
    // 20 row 10 and index 255 row 42, the last one.
    for (int i = 0; i < 4; ++i) ns2Indx_[i] = uint8_t(i);
    for (int i = 4; i < 12; ++i) ns2Indx_[i] = uint8_t(4 + ((i - 4) >> 1));
    for (int i = 12; i < 44; ++i) ns2Indx_[i] = uint8_t(8 + ((i - 12) >> 2));
    for (int i = 44; i < 256; ++i) ns2Indx_[i] = uint8_t(16 + ((i - 44) >> 3));
    // At this shift SeeUpdate leaves the entry alone, and its sum is never read: SelectSee gives
    // the 256-symbol context a fixed scale.
    dummySee2_.shift = kPeriodBits;
    RestartModel();
}

// Leaves summFreq and states unset, because a one-symbol context keeps its state in those bytes;
// the caller fills in the form it needs. Null means that the model memory is used up.
Context* ModelG::NewContext() {
    Context* c = ContextAt(memory_.AllocContext());
    if (c != nullptr) {
        c->lastStateIndex = 0;
        c->flags = 0;
        c->suffix = 0;
    }
    return c;
}

// Links the new context both ways: down to its suffix, and up from the suffix's state for the same
// symbol. With a null first the caller must fill in the single state itself.
Context* ModelG::NewChild(Context* suffix, State* suffixState, const State* first) {
    Context* c = NewContext();
    if (c != nullptr) {
        c->suffix = memory_.OffsetOf(suffix);
        suffixState->successor = memory_.OffsetOf(c);
        if (first != nullptr) *OneState(c) = *first;
    }
    return c;
}

// A symbol counts as masked when its entry equals escCount_, so raising the counter unmasks
// everything at once. The table has to be cleared when the 8-bit counter wraps, or old marks would
// match again.
void ModelG::ClearMask() {
    escCount_ = 1;
    std::memset(charMask_, 0, sizeof charMask_);
}

// An empty model: the order-0 context with all 256 symbols, and below it a
// chain of contexts as if the data were preceded by zero bytes.
void ModelG::RestartModel() {
    memory_.Reset();
    std::memset(charMask_, 0, sizeof charMask_);
    prevSuccess_ = 0;
    orderFall_ = 1;

    maxContext_ = NewContext();
    Require(maxContext_ != nullptr);
    maxContext_->lastStateIndex = 255;
    // One count for each symbol and one for the escape, which in this context can only mean the
    // end mark.
    maxContext_->summFreq = 257;
    maxContext_->states = memory_.AllocUnits(256 / 2);
    Require(maxContext_->states != 0);
    State* states = StatesOf(maxContext_);
    for (int i = 0; i < 256; ++i) states[i] = State{uint8_t(i), 1, 0};

    State* state = states;
    // NewChild points each context's state at the next longer one. The last context stays a
    // placeholder and coding starts just below it: with maxOrder_ 4, at order 3.
    for (int order = 1;; ++order) {
        maxContext_ = NewChild(maxContext_, state, nullptr);
        Require(maxContext_ != nullptr);
        if (order == maxOrder_) break;
        state = OneState(maxContext_);
        state->symbol = 0;
        state->freq = 1;
    }
    maxContext_->flags = 1;
    medContext_ = minContext_ = Suffix(maxContext_);

    for (int i = 0; i < 128; ++i)
        for (int k = 0; k < 16; ++k) binSumm_[i][k] = uint16_t(kBinScale - kInitBinEsc[k] / (i + 2));
    // The sum is scaled by the starting shift of 3, so row i starts with a mean of 4i + 10.
    for (int i = 0; i < 43; ++i)
        for (int k = 0; k < 8; ++k) see2_[i][k] = See2{uint16_t((4 * i + 10) << (kPeriodBits - 4)), kPeriodBits - 4, 3};
}

// A suffix context is expected to hold the symbols of the longer ones, so running off the end
// means a damaged model and throws.
State* ModelG::FindSymbol(Context* c, uint8_t symbol) {
    State* s = StatesOf(c);
    State* const end = s + c->lastStateIndex + 1;
    while (s->symbol != symbol) Require(++s < end);
    return s;
}

// Picks the estimate by the state's frequency, the size of the suffix context and whether the
// previous prediction succeeded. The clamp keeps the row within 0 to 127. The reference stays
// valid while BinHit or BinMiss updates it.
uint16_t& ModelG::BinSummFor(Context* c) {
    const State* rs = OneState(c);
    const Context* suffix = Suffix(c);
    Require(suffix != nullptr);
    const int row = std::clamp<int>(rs->freq, 1, kBinFreqLimit) - 1;
    return binSumm_[row][prevSuccess_ + ns2bsIndx_[suffix->lastStateIndex]];
}

void ModelG::BinHit(State* rs, uint16_t& bs) {
    prevSuccess_ = 1;
    foundState_ = rs;
    if (rs->freq < kBinFreqLimit) ++rs->freq;
    bs = uint16_t(bs + kInterval - BinMean(bs));
}

// Leaves foundState_ null, which keeps the coding loop going, and masks the one symbol. initEsc_
// is taken from the updated estimate and becomes the escape weight of one-symbol contexts that
// UpdateModel extends.
void ModelG::BinMiss(State* rs, uint16_t& bs) {
    prevSuccess_ = 0;
    foundState_ = nullptr;
    lastMaskIndex_ = 0;
    charMask_[rs->symbol] = escCount_;
    bs = uint16_t(bs - BinMean(bs));
    initEsc_ = kExpEscape[std::min(bs >> 10, 15)];
}

// Compares the frequency before its increase with half the scale: 60 of 100 counts as a success,
// 50 of 100 does not. foundState_ must be set before Rescale, which bumps that state.
void ModelG::FirstHit(Context* c, State* first, uint32_t scale) {
    prevSuccess_ = 2u * first->freq > scale ? 1 : 0;
    foundState_ = first;
    first->freq = uint8_t(first->freq + 4);
    c->summFreq = uint16_t(c->summFreq + 4);
    if (first->freq > kMaxFreq) Rescale(c);
}

// Needs a state other than the first, as it looks at the one before. Moving a state up by one
// place keeps frequent symbols near the front. Without a swap the frequency is bounded by its
// predecessor's, so the limit needs no check there.
void ModelG::Update1(Context* c, State* s) {
    s->freq = uint8_t(s->freq + 4);
    c->summFreq = uint16_t(c->summFreq + 4);
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        foundState_ = s - 1;
        if (foundState_->freq > kMaxFreq) Rescale(c);
    } else {
        foundState_ = s;
    }
}

// Raising escCount_ drops all masks of this symbol's escapes. A wrap to 0 is caught in
// AfterSymbol, since an escape has made orderFall_ nonzero and so leads to UpdateModel.
void ModelG::Update2(Context* c, State* s) {
    foundState_ = s;
    s->freq = uint8_t(s->freq + 4);
    c->summFreq = uint16_t(c->summFreq + 4);
    if (s->freq > kMaxFreq) Rescale(c);
    ++escCount_;
}

void ModelG::Symbol1Escape(Context* c) {
    lastMaskIndex_ = c->lastStateIndex;
    foundState_ = nullptr;
    const State* s = StatesOf(c);
    for (int i = 0; i <= c->lastStateIndex; ++i) charMask_[s[i].symbol] = escCount_;
}

// Chooses the escape estimate by how many symbols are unmasked and three yes-or-no tests. With
// lastStateIndex 9, lastMaskIndex_ 3, summFreq 60 and a suffix lastStateIndex of 20, diff is 6:
// row 4, and column 1 + 2 + 0 = 3.
See2* ModelG::SelectSee(Context* c, uint32_t& scale) {
    if (c->lastStateIndex == 255) {
        scale = 1;
        return &dummySee2_;
    }
    const int diff = c->lastStateIndex - lastMaskIndex_;
    const Context* suffix = Suffix(c);
    Require(suffix != nullptr && diff >= 1);
    const int column = (diff < suffix->lastStateIndex - c->lastStateIndex ? 1 : 0) +
                       (c->summFreq < 11 * (c->lastStateIndex + 1) ? 2 : 0) + (lastMaskIndex_ + 1 > diff ? 4 : 0);
    See2* see = &see2_[ns2Indx_[diff - 1]][column];
    scale = SeeMean(*see);
    return see;
}

// The states of c that are not masked, in their order, and their total.
int ModelG::CollectUnmasked(Context* c, State** list, uint32_t& total) {
    // The difference of the two counts is the number of unmasked symbols only because the masked
    // ones all occur in c too; the check on end stops a damaged model from running past the
    // states.
    const int n = c->lastStateIndex - lastMaskIndex_;
    State* s = StatesOf(c);
    State* const end = s + c->lastStateIndex + 1;
    total = 0;
    for (int i = 0; i < n; ++i, ++s) {
        for (;; ++s) {
            Require(s < end);
            if (charMask_[s->symbol] != escCount_) break;
        }
        total += s->freq;
        list[i] = s;
    }
    return n;
}

void ModelG::Symbol2Escape(Context* c, See2* see, uint32_t scale, State** list, int n) {
    lastMaskIndex_ = c->lastStateIndex;
    // Returns the mean that SeeMean took out and adds the total of the unmasked frequencies.
    see->summ = uint16_t(see->summ + scale);
    for (int i = 0; i < n; ++i) charMask_[list[i]->symbol] = escCount_;
}

// The symbol owns the interval from 0 to bs and the escape the rest. The end mark is -1 and equals
// no stored symbol, so it escapes from every context.
void ModelG::EncodeBinSymbol(RangeEncoder& coder, int symbol) {
    State* rs = OneState(minContext_);
    uint16_t& bs = BinSummFor(minContext_);
    if (rs->symbol == symbol) {
        coder.Encode(0, bs, kBinScale);
        BinHit(rs, bs);
    } else {
        coder.Encode(bs, kBinScale - bs, kBinScale);
        BinMiss(rs, bs);
    }
}

void ModelG::DecodeBinSymbol(RangeDecoder& coder) {
    State* rs = OneState(minContext_);
    uint16_t& bs = BinSummFor(minContext_);
    // Tests the count against the same split as the encoder; Count must come before Remove, which
    // relies on the range it divided.
    if (coder.Count(kBinScale) < bs) {
        coder.Remove(0, bs, kBinScale);
        BinHit(rs, bs);
    } else {
        coder.Remove(bs, kBinScale - bs, kBinScale);
        BinMiss(rs, bs);
    }
}

void ModelG::EncodeSymbol1(RangeEncoder& coder, int symbol) {
    Context* c = minContext_;
    const uint32_t scale = c->summFreq;
    State* s = StatesOf(c);
    if (s[0].symbol == symbol) {
        coder.Encode(0, s[0].freq, scale);
        FirstHit(c, s, scale);
        return;
    }
    prevSuccess_ = 0;
    uint32_t high = s[0].freq;
    for (int i = 1; i <= c->lastStateIndex; ++i) {
        if (s[i].symbol == symbol) {
            coder.Encode(high, s[i].freq, scale);
            Update1(c, &s[i]);
            return;
        }
        high += s[i].freq;
    }
    // What summFreq holds beyond the symbols' frequencies is the escape's interval, which must not
    // be empty.
    Require(high < scale);
    coder.Encode(high, scale - high, scale);
    Symbol1Escape(c);
}

void ModelG::DecodeSymbol1(RangeDecoder& coder) {
    Context* c = minContext_;
    const uint32_t scale = c->summFreq;
    State* s = StatesOf(c);
    const uint32_t count = coder.Count(scale);
    uint32_t high = s[0].freq;
    if (count < high) {
        coder.Remove(0, high, scale);
        FirstHit(c, s, scale);
        return;
    }
    prevSuccess_ = 0;
    // Adds up frequencies until the sum passes count; the symbol's interval then ends at high.
    for (int i = 1; i <= c->lastStateIndex; ++i) {
        high += s[i].freq;
        if (high > count) {
            coder.Remove(high - s[i].freq, s[i].freq, scale);
            Update1(c, &s[i]);
            return;
        }
    }
    Require(high < scale);
    coder.Remove(high, scale - high, scale);
    Symbol1Escape(c);
}

void ModelG::EncodeSymbol2(RangeEncoder& coder, int symbol) {
    Context* c = minContext_;
    uint32_t scale = 0;
    See2* see = SelectSee(c, scale);
    State* list[256];
    uint32_t total = 0;
    const int n = CollectUnmasked(c, list, total);
    // The scale is the escape estimate plus the unmasked frequencies, so the masked symbols take
    // no code space.
    scale += total;
    uint32_t low = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i]->symbol == symbol) {
            coder.Encode(low, list[i]->freq, scale);
            SeeUpdate(*see);
            Update2(c, list[i]);
            return;
        }
        low += list[i]->freq;
    }
    coder.Encode(total, scale - total, scale);
    Symbol2Escape(c, see, scale, list, n);
}

void ModelG::DecodeSymbol2(RangeDecoder& coder) {
    Context* c = minContext_;
    uint32_t scale = 0;
    See2* see = SelectSee(c, scale);
    State* list[256];
    uint32_t total = 0;
    const int n = CollectUnmasked(c, list, total);
    scale += total;
    const uint32_t count = coder.Count(scale);
    // A count at or above total lies in the escape's part. Below it the inner loop must end within
    // the list, because the frequencies add up to total.
    if (count < total) {
        int i = 0;
        uint32_t high = list[0]->freq;
        while (high <= count) high += list[++i]->freq;
        coder.Remove(high - list[i]->freq, list[i]->freq, scale);
        SeeUpdate(*see);
        Update2(c, list[i]);
    } else {
        coder.Remove(total, scale - total, scale);
        Symbol2Escape(c, see, scale, list, n);
    }
}

// A suffix context with as many symbols as were just masked holds nothing new, so it is skipped
// without coding anything. orderFall_ still counts it, as UpdateModel needs the real distance from
// the full order.
bool ModelG::EscapeToSuffix() {
    do {
        ++orderFall_;
        minContext_ = Suffix(minContext_);
        if (minContext_ == nullptr) return false;
    } while (minContext_->lastStateIndex == lastMaskIndex_);
    return true;
}

void ModelG::AfterSymbol() {
    const Context* next = Successor(foundState_);
    // At full order with a finished successor no context has to be added or extended, so following
    // the link is enough.
    if (orderFall_ == 0 && next != nullptr && next->flags == 0) {
        minContext_ = medContext_ = Successor(foundState_);
    } else {
        UpdateModel();
        // The counter is 0 after a wrap or a model restart.
        if (escCount_ == 0) ClearMask();
    }
}

bool ModelG::EncodeSymbol(RangeEncoder& coder, int symbol) {
    Require(minContext_ != nullptr);
    if (NumberOfStates(minContext_) != 1)
        EncodeSymbol1(coder, symbol);
    else
        EncodeBinSymbol(coder, symbol);
    // Each step sets foundState_ on a hit and clears it on an escape, so this loop runs down to
    // the context that holds the symbol.
    while (foundState_ == nullptr) {
        if (!EscapeToSuffix()) return false;
        EncodeSymbol2(coder, symbol);
    }
    AfterSymbol();
    return true;
}

int ModelG::DecodeSymbol(RangeDecoder& coder) {
    Require(minContext_ != nullptr);
    if (NumberOfStates(minContext_) != 1)
        DecodeSymbol1(coder);
    else
        DecodeBinSymbol(coder);
    while (foundState_ == nullptr) {
        if (!EscapeToSuffix()) return kEndMark;
        DecodeSymbol2(coder);
    }
    // Read before AfterSymbol, since a restart there overwrites the state.
    const int symbol = foundState_->symbol;
    AfterSymbol();
    return symbol;
}

// Halves the frequencies of c (the found state first bumped), keeps the states
// sorted by frequency, and drops states that fall to zero.
void ModelG::Rescale(Context* c) {
    State* s = StatesOf(c);
    const int n = c->lastStateIndex + 1;
    foundState_->freq = uint8_t(foundState_->freq + 4);
    // Includes the 4 just added to the found state, so that subtracting all frequencies leaves the
    // escape's share.
    int escFreq = c->summFreq + 4;
    // Below full order halves round up and a frequency of 1 survives. At full order it falls to 0
    // and the symbol is dropped.
    const int adder = orderFall_ == 0 ? 0 : 1;
    c->summFreq = 0;
    for (int i = 0; i < n; ++i) {
        escFreq -= s[i].freq;
        s[i].freq = uint8_t((s[i].freq + adder) >> 1);
        c->summFreq = uint16_t(c->summFreq + s[i].freq);
        if (i > 0 && s[i].freq > s[i - 1].freq) {
            const State moving = s[i];
            int j = i - 1;
            while (j > 0 && moving.freq > s[j - 1].freq) --j;
            std::memmove(&s[j + 1], &s[j], sizeof(State) * size_t(i - j));
            s[j] = moving;
        }
    }
    if (s[n - 1].freq == 0) {
        int zeros = 1;
        while (zeros < n && s[n - 1 - zeros].freq == 0) ++zeros;
        Require(zeros < n);
        // The dropped symbols add one each to the escape's share.
        escFreq += zeros;
        c->lastStateIndex = uint8_t(c->lastStateIndex - zeros);
        if (c->lastStateIndex == 0) {
            // The lone state moves into the context itself, over summFreq and states. So it is
            // copied first, and the units are freed while states still holds their offset. A
            // frequency of 66 with escFreq 5 becomes 33 with 2, then 17 with 1.
            State only = s[0];
            do {
                only.freq = uint8_t((only.freq + 1) >> 1);
                escFreq >>= 1;
            } while (escFreq > 1);
            memory_.FreeUnits(c->states, (n + 1) >> 1);
            foundState_ = OneState(c);
            *foundState_ = only;
            return;
        }
        const int oldUnits = (n + 1) >> 1;
        const int newUnits = (c->lastStateIndex + 2) >> 1;
        if (oldUnits != newUnits) c->states = memory_.ShrinkUnits(c->states, oldUnits, newUnits);
    }
    c->summFreq = uint16_t(c->summFreq + ((escFreq + 1) >> 1));
    // The found state had at least 129 and the others at most 124 before halving, so it is now in
    // front. The pointer is renewed because shrinking can move the states.
    foundState_ = StatesOf(c);
}

// Adds the found symbol to the contexts that escaped on the way down and moves
// to the next context, building it when it is still a placeholder. Running
// out of model memory restarts the model.
void ModelG::UpdateModel() {
    // A copy, because MakeRoot can redirect the found state's successor while the old one is still
    // needed.
    const State fs = *foundState_;
    State* suffixState = nullptr;

    // A symbol that is still rare here also gains weight in the next shorter context. MakeRoot
    // reuses the state found there and saves a search.
    if (fs.freq < kMaxFreq / 4 && minContext_->suffix != 0) {
        Context* context = Suffix(minContext_);
        if (NumberOfStates(context) != 1) {
            State* s = StatesOf(context);
            if (s->symbol != fs.symbol) {
                s = FindSymbol(context, fs.symbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < 7 * kMaxFreq / 8) {
                s->freq = uint8_t(s->freq + 2);
                context->summFreq = uint16_t(context->summFreq + 2);
            }
            suffixState = s;
        } else {
            suffixState = OneState(context);
            if (suffixState->freq < 32) ++suffixState->freq;
        }
    }

    // Setting escCount_ to 0 makes AfterSymbol clear the mask. Encoder and decoder run out at the
    // same symbol if their model memory is equal, so both restart together.
    auto restart = [this] {
        RestartModel();
        escCount_ = 0;
    };

    // Found at full order, but the successor is a placeholder: MakeRoot turns that same context
    // into a real one, so the old link in fs still leads to it.
    if (orderFall_ == 0) {
        if (!MakeRoot(2, nullptr)) return restart();
        minContext_ = medContext_ = Successor(&fs);
        Require(minContext_ != nullptr);
        return;
    }
    Context* successor = nullptr;
    int skip = 0;
    // One step below full order the found state's own successor is the next longest context.
    // Further down, a new placeholder stands for it until the following symbol is known.
    if (--orderFall_ == 0) {
        successor = Successor(&fs);
        Require(successor != nullptr);
        skip = 1;
    } else {
        successor = NewContext();
        if (successor == nullptr) return restart();
        successor->flags = 1;
    }

    Require(maxContext_ != nullptr);
    if (maxContext_->flags == 1) {
        // The previous placeholder now learns which symbol followed it. MakeRoot sets the
        // frequency when the context is built.
        State* pending = OneState(maxContext_);
        pending->symbol = fs.symbol;
        pending->successor = memory_.OffsetOf(successor);
    }

    const int minNum = NumberOfStates(minContext_);
    // The weight in minContext_ beyond one count for each symbol, without the found one. It is
    // used just by the loop below, which does not run when nothing escaped.
    const int s0 = minContext_->summFreq - minNum - (fs.freq - 1);
    for (Context* current = medContext_; current != minContext_; current = Suffix(current)) {
        Require(current != nullptr);
        const int currentNum = NumberOfStates(current);
        Require(currentNum < 256);
        if (currentNum != 1) {
            // A unit holds two states, so an even count means the last unit is full.
            if ((currentNum & 1) == 0) {
                const uint32_t moved = memory_.ExpandUnits(current->states, currentNum >> 1);
                if (moved == 0) return restart();
                current->states = moved;
            }
            // Contexts with far fewer symbols than the one that held the symbol get extra escape
            // weight.
            if (4 * currentNum <= minNum && current->summFreq <= 8 * currentNum)
                current->summFreq = uint16_t(current->summFreq + 2);
            if (2 * currentNum < minNum) current->summFreq = uint16_t(current->summFreq + 1);
        } else {
            const uint32_t units = memory_.AllocUnits(1);
            if (units == 0) return restart();
            State* states = memory_.At<State>(units);
            // The single state lies over the states field, so it must be copied out before that
            // field is set.
            states[0] = *OneState(current);
            current->states = units;
            if (states[0].freq < kMaxFreq / 4 - 1)
                states[0].freq = uint8_t(states[0].freq * 2);
            else
                states[0].freq = kMaxFreq - 4;
            current->summFreq = uint16_t(states[0].freq + initEsc_ + (minNum > 3 ? 1 : 0));
        }

        // Gives the new symbol about the share it has in minContext_, as a frequency from 1 to 7.
        // With fs.freq 8, s0 40 and summFreq 20, cf is 416 and sf is 60: at least 6 x 60 but below
        // 9 x 60, so the frequency is 4 and summFreq grows to 24.
        const uint32_t cf = 2u * fs.freq * (current->summFreq + 6u);
        const uint32_t sf = uint32_t(s0 + current->summFreq);
        uint32_t freq = 0;
        if (cf < 6 * sf) {
            freq = cf >= 4 * sf ? 3 : cf > sf ? 2 : 1;
            current->summFreq = uint16_t(current->summFreq + 3);
        } else {
            freq = cf >= 15 * sf ? 7 : cf >= 12 * sf ? 6 : cf >= 9 * sf ? 5 : 4;
            current->summFreq = uint16_t(current->summFreq + freq);
        }
        State* added = StatesOf(current) + currentNum;
        added->successor = memory_.OffsetOf(successor);
        added->symbol = fs.symbol;
        added->freq = uint8_t(freq);
        current->lastStateIndex = uint8_t(currentNum);
    }

    // The found state may have no successor yet, as most order-0 states do after a restart. It
    // then gets the new placeholder, and coding goes on from the same context, with the step taken
    // off orderFall_ given back.
    if (fs.successor != 0) {
        if (Successor(&fs)->flags == 1 && !MakeRoot(skip, suffixState)) return restart();
        minContext_ = Successor(foundState_);
        Require(minContext_ != nullptr);
    } else {
        foundState_->successor = memory_.OffsetOf(successor);
        ++orderFall_;
    }
    medContext_ = minContext_;
    maxContext_ = successor;
}

// Builds the chain of contexts that the found state's placeholder successor
// stands for, inheriting the new symbol's frequency from the shorter context.
bool ModelG::MakeRoot(int skip, State* state) {
    Context* context = minContext_;
    Context* const upBranch = Successor(foundState_);
    Require(upBranch != nullptr);
    State* chain[kMaxChain];
    int n = 0;

    bool walk = true;
    // With skip 0 the found state needs a new context of its own. With 1 or 2 the placeholder
    // itself becomes that context, and the chain starts one or two suffixes lower.
    if (skip == 0) {
        chain[n++] = foundState_;
        walk = context->suffix != 0;
    } else if (skip == 2) {
        context = Suffix(context);
        Require(context != nullptr);
    }
    if (walk && state != nullptr) {
        context = Suffix(context);
        Require(context != nullptr);
        // A successor other than the placeholder is a context that already exists; it serves as
        // the base on which the chain is built.
        if (Successor(state) != upBranch) {
            context = Successor(state);
            walk = false;
        } else {
            chain[n++] = state;
            walk = context->suffix != 0;
        }
    }
    if (walk) {
        do {
            context = Suffix(context);
            Require(context != nullptr);
            State* s = NumberOfStates(context) != 1 ? FindSymbol(context, foundState_->symbol) : OneState(context);
            if (Successor(s) != upBranch) {
                context = Successor(s);
                break;
            }
            Require(n < kMaxChain);
            chain[n++] = s;
        } while (context->suffix != 0);
    }
    Require(context != nullptr);

    State* upState = OneState(upBranch);
    if (NumberOfStates(context) != 1) {
        const State* s = FindSymbol(context, upState->symbol);
        // Turns the symbol's share in the base context into a starting frequency. Frequency 21 of
        // summFreq 34 with 4 symbols gives cf 20 and s0 10, so 1 + 69 / 20 = 4; frequency 13 of 40
        // gives 12 and 24, so 2.
        const int cf = s->freq - 1;
        const int s0 = context->summFreq - context->lastStateIndex - 1 - cf;
        if (2 * cf <= s0) {
            upState->freq = 5 * cf > s0 ? 2 : 1;
        } else {
            Require(s0 > 0);
            upState->freq = uint8_t(1 + (2 * cf + 3 * s0 - 1) / (2 * s0));
        }
    } else {
        upState->freq = OneState(context)->freq;
    }

    // Runs from the shortest context to the longest, as each new one is the suffix of the next. A
    // chain cut short by lack of memory is discarded by the caller's restart.
    for (int i = n - 1; i >= 0; --i) {
        context = NewChild(context, chain[i], upState);
        if (context == nullptr) return false;
    }
    // The placeholder already holds its symbol, successor and frequency; clearing the flag and
    // linking the suffix makes it a real context.
    if (orderFall_ == 0) {
        upBranch->lastStateIndex = 0;
        upBranch->flags = 0;
        upBranch->suffix = memory_.OffsetOf(context);
    }
    return true;
}

}  // namespace ppm
