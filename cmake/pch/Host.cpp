// The one source of a precompiled-header host: the target exists to build the
// header that the targets with its compile flags reuse, and compiles nothing else.
