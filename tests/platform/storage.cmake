quillery_add_test(storage_test storage/StorageTest.cpp)
