// a file no row holds
