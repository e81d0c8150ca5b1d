// The app library's entry routine lives here.
