// What every rule of the library shares: one node (x and its weight), the owning array of doubles
// that whole rules and pieces come back in, and the pair of arrays that makes a rule; and, for
// the rules on [-1, 1], a node in angle form (theta, x = cos(theta), and its weight).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace lenqua {

// The largest number of doubles an Array holds, so the most slots one call makes: 2^60 - 1.
inline constexpr std::uint64_t kMaxSlots = (std::uint64_t{1} << 60) - 1;

// One node of a rule: its abscissa x and its weight. Every rule gives its nodes in this form.
struct Node {
    double x = 0.0;
    double weight = 0.0;
};

// One node of a rule on [-1, 1] in angle form: the node angle theta in radians (x = cos(theta))
// and its weight.
struct QuadPair {
    double theta = 0.0;
    double weight = 0.0;

    QuadPair() = default;
    QuadPair(double theta_, double weight_) : theta(theta_), weight(weight_) {}

    // The node in x-space, cos(theta), computed on every call.
    double x() const;
};

// A fixed-size owning array of doubles with value semantics: copies are deep, moves leave the
// source empty, every element is zero until written. Its memory is allocated already reading as
// zero (large arrays as fresh pages), so making one costs no pass over it and each page is first
// touched by the loop that fills it. It has no resize, so it never holds stale values.
class Array {
public:
    using value_type = double;
    using size_type = std::size_t;
    using iterator = double*;
    using const_iterator = const double*;

    // Arrays larger than this throw std::length_error.
    static constexpr std::size_t max_size() noexcept { return std::size_t{kMaxSlots}; }

    Array() noexcept = default;
    explicit Array(std::size_t size);  // size zeros; std::length_error, std::bad_alloc
    Array(const Array& other);
    Array(Array&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    Array& operator=(Array other) noexcept {
        swap(other);
        return *this;
    }
    ~Array();

    void swap(Array& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }
    friend void swap(Array& a, Array& b) noexcept { a.swap(b); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    double* data() noexcept { return data_; }
    const double* data() const noexcept { return data_; }
    double& operator[](std::size_t i) noexcept { return data_[i]; }
    const double& operator[](std::size_t i) const noexcept { return data_[i]; }
    double* begin() noexcept { return data_; }
    double* end() noexcept { return data_ + size_; }
    const double* begin() const noexcept { return data_; }
    const double* end() const noexcept { return data_ + size_; }

    // Element-wise, as for std::vector: a NaN makes two arrays unequal.
    friend bool operator==(const Array& a, const Array& b) noexcept;
    friend bool operator!=(const Array& a, const Array& b) noexcept { return !(a == b); }

private:
    double* data_ = nullptr;
    std::size_t size_ = 0;
};

// A rule or a piece of one: nodes (x ascending, or angles theta ascending) and their weights,
// slot for slot.
using Rule = std::pair<Array, Array>;

// Whether a rule class has the angle form, pair(k) and angles(start, stop): the rules on [-1, 1].
template <class R, class = void>
struct has_angle_form : std::false_type {};
template <class R>
struct has_angle_form<R, std::void_t<decltype(std::declval<const R&>().pair(std::uint64_t{1})),
                                     decltype(std::declval<const R&>().angles(std::uint64_t{0},
                                                                              std::uint64_t{0}))>>
    : std::is_same<decltype(std::declval<const R&>().pair(std::uint64_t{1})), QuadPair> {};
template <class R>
inline constexpr bool has_angle_form_v = has_angle_form<R>::value;

}  // namespace lenqua
