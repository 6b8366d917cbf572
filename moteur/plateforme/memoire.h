#pragma once
// Memory kept by the process while a piece of work frees and takes back
// large blocks again and again, as the PDF printer does at each page: left to
// itself, the allocator hands each block back to the system and the next one
// is faulted in page by page, which costs more than the drawing itself.

namespace moteur::plateforme {

// While one lives, freed memory stays with the process for its next
// allocations; when the last one ends, what is free goes back to the system.
// Does nothing where the allocator offers no such setting.
class MemoireGardee {
public:
    MemoireGardee();
    ~MemoireGardee();
    MemoireGardee(const MemoireGardee&) = delete;
    MemoireGardee& operator=(const MemoireGardee&) = delete;
};

}  // namespace moteur::plateforme
