#pragma once

// A column of ints: the row orders that the scan matrix's sorts produce.
class cIndexCollection {
public:
    // count x 1, copied from data; with null data zero-filled and empty, with
    // room for count entries. Throws std::bad_alloc when that fails.
    cIndexCollection(const int* data, int count);
    cIndexCollection(const cIndexCollection& other);
    cIndexCollection& operator=(const cIndexCollection& other);
    ~cIndexCollection();

    // count entries (undefined contents unless the buffer is reused); 0, or 2
    // when the buffer cannot be allocated (the collection is then empty).
    int resize(int count);

    int rows() const { return mRows; }
    int cols() const { return 1; }
    int* data() { return mData; }
    const int* data() const { return mData; }
    int& operator[](int i) { return mData[i]; }
    int operator[](int i) const { return mData[i]; }

private:
    int mRows = 0;
    int mCapacityRows = 0;
    int* mData = nullptr;
};
