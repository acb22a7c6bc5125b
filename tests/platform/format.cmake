quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/format/codec_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/format/point_codec_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/format/ordered_jobs_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/format/job_queue_test.cpp)
