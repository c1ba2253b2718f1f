#include "general/os/OS_AllocationBound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr std::array<uint32_t, 3> kImportRelocations = {R_X86_64_JUMP_SLOT, R_X86_64_GLOB_DAT, R_X86_64_64};
#elif defined(__aarch64__)
constexpr std::array<uint32_t, 3> kImportRelocations = {R_AARCH64_JUMP_SLOT, R_AARCH64_GLOB_DAT,
                                                        R_AARCH64_ABS64};
#else
#error "the relocations that bind an imported function on this processor are not known"
#endif

/// The redirected imports, under their linkage names.
enum Entry : size_t {
    kMalloc,
    kCalloc,
    kRealloc,
    kFree,
    kStrdup,
    kNew,
    kNewArray,
    kNewNothrow,
    kDelete,
    kDeleteArray,
    kEntryCount
};
constexpr std::array<std::string_view, kEntryCount> kNames = {
    "malloc", "calloc", "realloc", "free", "strdup", "_Znwm", "_Znam", "_ZnwmRKSt9nothrow_t",
    "_ZdlPv", "_ZdaPv"};

std::atomic<size_t> g_bound = SIZE_MAX;
std::atomic<size_t> g_live = 0;
std::atomic<uint64_t> g_refusals = 0;

/// What the imports were bound to; written before any import leads here, and then only read.
std::array<void*, kEntryCount> g_real{};
size_t (*g_usableSize)(void*) = nullptr;

template <typename Function>
Function* real(Entry entry)
{
    return reinterpret_cast<Function*>(g_real[entry]);
}

size_t usableSize(void* block)
{
    return block ? g_usableSize(block) : 0;
}

size_t limitFor(size_t bytes)
{
    const size_t bound = g_bound.load(std::memory_order_relaxed);
    if (bytes > OS_SMALL_ALLOCATION)
        return bound;
    return bound > SIZE_MAX - bound / 8 ? SIZE_MAX : bound + bound / 8;
}

/// Counts `bytes` before they are taken; false when they would pass the bound.
bool reserve(size_t bytes)
{
    if (bytes == 0)
        return true;
    const size_t limit = limitFor(bytes);
    size_t live = g_live.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || live > limit - bytes) {
            g_refusals.fetch_add(1, std::memory_order_relaxed);
            errno = ENOMEM;
            return false;
        }
    } while (!g_live.compare_exchange_weak(live, live + bytes, std::memory_order_relaxed));
    return true;
}

void add(size_t bytes)
{
    g_live.fetch_add(bytes, std::memory_order_relaxed);
}

void remove(size_t bytes)
{
    size_t live = g_live.load(std::memory_order_relaxed);
    while (!g_live.compare_exchange_weak(live, live > bytes ? live - bytes : 0, std::memory_order_relaxed)) {
    }
}

/// Replaces what was reserved for a block by what the block holds.
void* settle(void* block, size_t reserved)
{
    const size_t usable = usableSize(block);
    if (usable >= reserved)
        add(usable - reserved);
    else
        remove(reserved - usable);
    return block;
}

void* countedMalloc(size_t size)
{
    return reserve(size) ? settle(real<void*(size_t)>(kMalloc)(size), size) : nullptr;
}

void* countedCalloc(size_t count, size_t size)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        return real<void*(size_t, size_t)>(kCalloc)(count, size); // which fails as it should
    return reserve(bytes) ? settle(real<void*(size_t, size_t)>(kCalloc)(count, size), bytes) : nullptr;
}

void* countedRealloc(void* block, size_t size)
{
    if (!block)
        return countedMalloc(size);
    const size_t old = usableSize(block);
    const size_t growth = size > old ? size - old : 0;
    if (!reserve(growth))
        return nullptr;
    void* moved = real<void*(void*, size_t)>(kRealloc)(block, size);
    if (!moved) {
        // A size of 0 frees the block; any other failure leaves it.
        remove(growth + (size == 0 ? old : 0));
        return nullptr;
    }
    return settle(moved, old + growth);
}

void countedFree(void* block)
{
    remove(usableSize(block));
    real<void(void*)>(kFree)(block);
}

char* countedStrdup(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    return reserve(size) ? static_cast<char*>(settle(real<char*(const char*)>(kStrdup)(text), size))
                         : nullptr;
}

template <Entry kEntry>
void* countedNew(size_t size)
{
    void* block = real<void*(size_t)>(kEntry)(size);
    add(usableSize(block));
    return block;
}

void* countedNewNothrow(size_t size, const std::nothrow_t& nothrow) noexcept
{
    return reserve(size)
               ? settle(real<void*(size_t, const std::nothrow_t&)>(kNewNothrow)(size, nothrow), size)
               : nullptr;
}

template <Entry kEntry>
void countedDelete(void* block) noexcept
{
    remove(usableSize(block));
    real<void(void*)>(kEntry)(block);
}

template <typename Function>
void* address(Function* function)
{
    return reinterpret_cast<void*>(function);
}

const std::array<void*, kEntryCount> kWrappers = {
    address(countedMalloc),          address(countedCalloc),
    address(countedRealloc),         address(countedFree),
    address(countedStrdup),          address(countedNew<kNew>),
    address(countedNew<kNewArray>),  address(countedNewNothrow),
    address(countedDelete<kDelete>), address(countedDelete<kDeleteArray>)};

/// A loaded object, as the loader describes it.
struct Object {
    ElfW(Addr) base = 0;
    const ElfW(Phdr) * headers = nullptr;
    size_t headerCount = 0;

    [[nodiscard]] bool holds(ElfW(Addr) address) const
    {
        for (size_t i = 0; i < headerCount; ++i) {
            const ElfW(Phdr)& header = headers[i];
            const ElfW(Addr) start = base + header.p_vaddr;
            if (header.p_type == PT_LOAD && address >= start && address - start < header.p_memsz)
                return true;
        }
        return false;
    }

    [[nodiscard]] const ElfW(Phdr) * find(ElfW(Word) type) const
    {
        for (size_t i = 0; i < headerCount; ++i) {
            if (headers[i].p_type == type)
                return &headers[i];
        }
        return nullptr;
    }
};

struct Search {
    ElfW(Addr) address;
    Object object;
};

int visit(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    const Object object{info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum};
    if (!object.holds(search.address))
        return 0;
    search.object = object;
    return 1;
}

/// What lies at an address that the loader's tables give as a number.
template <typename T>
T* atAddress(ElfW(Addr) address)
{
    return reinterpret_cast<T*>(address); // NOLINT(performance-no-int-to-ptr): the tables hold numbers
}

/// A pointer of the dynamic section: the loader has made most of them absolute, but not every loader.
template <typename T>
const T* dynamicPointer(const Object& object, ElfW(Addr) value)
{
    return atAddress<const T>(value < object.base ? object.base + value : value);
}

struct Import {
    void** slot;
    Entry entry;
};

/// At most one entry for each relocation kind of each redirected import.
constexpr size_t kMostImports = kEntryCount * kImportRelocations.size();

struct Imports {
    std::array<Import, kMostImports> list{};
    size_t count = 0;

    void collect(const Object& object, const ElfW(Rela) * relocations, size_t bytes,
                 const ElfW(Sym) * symbols, const char* names)
    {
        for (size_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& relocation = relocations[i];
            const auto type = ELF64_R_TYPE(relocation.r_info);
            const ElfW(Sym)& symbol = symbols[ELF64_R_SYM(relocation.r_info)];
            if (std::ranges::find(kImportRelocations, type) == kImportRelocations.end()
                || ELF64_R_SYM(relocation.r_info) == 0 || symbol.st_shndx != SHN_UNDEF
                || relocation.r_addend != 0)
                continue;
            const auto name = std::ranges::find(kNames, std::string_view(names + symbol.st_name));
            if (name != kNames.end() && count < list.size())
                list[count++] = {atAddress<void*>(object.base + relocation.r_offset),
                                 static_cast<Entry>(name - kNames.begin())};
        }
    }
};

Object g_object;
Imports g_imports;
std::array<void*, kMostImports> g_former{};

bool findImports(const Object& object, Imports& imports)
{
    const ElfW(Phdr)* dynamic = object.find(PT_DYNAMIC);
    if (!dynamic)
        return false;
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela)* relocations = nullptr;
    const ElfW(Rela)* jumps = nullptr;
    size_t relocationBytes = 0;
    size_t jumpBytes = 0;
    bool jumpsAreRela = true;
    for (const auto* entry = atAddress<const ElfW(Dyn)>(object.base + dynamic->p_vaddr);
         entry->d_tag != DT_NULL; ++entry) {
        const ElfW(Addr) value = entry->d_un.d_ptr;
        switch (entry->d_tag) {
        case DT_SYMTAB: symbols = dynamicPointer<ElfW(Sym)>(object, value); break;
        case DT_STRTAB: names = dynamicPointer<char>(object, value); break;
        case DT_RELA: relocations = dynamicPointer<ElfW(Rela)>(object, value); break;
        case DT_RELASZ: relocationBytes = entry->d_un.d_val; break;
        case DT_JMPREL: jumps = dynamicPointer<ElfW(Rela)>(object, value); break;
        case DT_PLTRELSZ: jumpBytes = entry->d_un.d_val; break;
        case DT_PLTREL: jumpsAreRela = entry->d_un.d_val == DT_RELA; break;
        default: break;
        }
    }
    if (!symbols || !names || !jumpsAreRela)
        return false;
    if (relocations)
        imports.collect(object, relocations, relocationBytes, symbols, names);
    if (jumps)
        imports.collect(object, jumps, jumpBytes, symbols, names);
    return imports.count > 0;
}

/// What an import leads to. An import that has not been called yet leads back into its own library, to the
/// loader's stub, which would bind it afresh: it is looked up as the loader would.
void* targetOf(const Import& import)
{
    void* target = *import.slot;
    if (g_object.holds(reinterpret_cast<ElfW(Addr)>(target)))
        target = dlsym(RTLD_DEFAULT, kNames[import.entry].data());
    return target;
}

/// Writes a slot, which may lie in the part that the loader made read-only after relocation.
bool write(void** slot, void* value)
{
    const auto pageSize = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<ElfW(Addr)>(slot);
    const ElfW(Addr) page = address & ~(pageSize - 1);
    bool readOnly = false;
    if (const ElfW(Phdr)* relro = g_object.find(PT_GNU_RELRO)) {
        // The loader protects the whole pages of that part, and leaves its last page as it was.
        const ElfW(Addr) start = (g_object.base + relro->p_vaddr) & ~(pageSize - 1);
        const ElfW(Addr) end = (g_object.base + relro->p_vaddr + relro->p_memsz) & ~(pageSize - 1);
        readOnly = page >= start && page < end;
    }
    auto* pageStart = atAddress<void>(page);
    if (readOnly && mprotect(pageStart, pageSize, PROT_READ | PROT_WRITE) != 0)
        return false;
    __atomic_store_n(slot, value, __ATOMIC_RELEASE);
    return !readOnly || mprotect(pageStart, pageSize, PROT_READ) == 0;
}

} // namespace

bool OS_boundAllocations(const void* address, size_t bound)
{
    if (g_imports.count > 0)
        return false;
    Search search{reinterpret_cast<ElfW(Addr)>(address), {}};
    Imports imports;
    g_usableSize = reinterpret_cast<size_t (*)(void*)>(dlsym(RTLD_DEFAULT, "malloc_usable_size"));
    if (!g_usableSize || dl_iterate_phdr(visit, &search) == 0 || !findImports(search.object, imports))
        return false;
    g_object = search.object;
    std::array<void*, kEntryCount> targets{};
    for (size_t i = 0; i < imports.count; ++i) {
        void*& target = targets[imports.list[i].entry];
        target = target ? target : targetOf(imports.list[i]);
        if (!target)
            return false;
    }
    // An import that the library does not have keeps no target, and its wrapper is never reached.
    g_real = targets;
    OS_setAllocationBound(bound);
    g_imports = imports;
    for (size_t i = 0; i < imports.count; ++i) {
        const Import& import = imports.list[i];
        g_former[i] = *import.slot;
        if (!write(import.slot, kWrappers[import.entry])) {
            g_imports.count = i;
            OS_unboundAllocations();
            return false;
        }
    }
    return true;
}

void OS_unboundAllocations()
{
    for (size_t i = 0; i < g_imports.count; ++i) {
        const Import& import = g_imports.list[i];
        if (*import.slot == kWrappers[import.entry])
            std::ignore = write(import.slot, g_former[i]);
    }
    g_imports.count = 0;
}

void OS_setAllocationBound(size_t bound)
{
    g_bound.store(bound, std::memory_order_relaxed);
}

size_t OS_getBoundedBytes()
{
    return g_live.load(std::memory_order_relaxed);
}

uint64_t OS_getAllocationRefusals()
{
    return g_refusals.load(std::memory_order_relaxed);
}
